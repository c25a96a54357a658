// The studio's spine in Chromium through the test host: the first start seeds and shows the
// built-in example, node drags are saved by the autosave (rapid ones in one write) and come back
// after a reload, a failing save keeps the edit and says so, and a native close request saves
// first and closes, or keeps the window when that save fails.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, newPage, paths, skip, startHost } from './harness.mjs';

let host;
let browser;
let tab;
const problems = [];

async function waitFor(check, what, ms = 10_000) {
  const started = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function projectFolder() {
  const projects = join(host.root, 'projects');
  const [folder] = (await readdir(projects)).filter((name) => /^[0-9a-f]{64}$/.test(name));
  return join(projects, folder);
}
async function stored() {
  return JSON.parse(await readFile(join(await projectFolder(), 'current.json'), 'utf8'));
}
const saveStatus = () => tab.evaluate(() => document.getElementById('local-save-status').textContent);
const title = () => tab.evaluate(() => document.getElementById('graph-title-button').textContent);
const destroyed = async () => (await host.request('GET', '/test/window')).value.destroyed;
const requestClose = () => host.request('POST', '/test/emit', { event: 'native-close-requested', payload: null });

async function openStudio() {
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
}

/** Drags a node by (dx, dy) screen pixels; answers its drawn position afterwards. */
async function dragNode(id, dx, dy) {
  const box = await tab.locator(`.graph-node[data-id="${id}"] circle.halo`).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await tab.mouse.move(x, y);
  await tab.mouse.down();
  await tab.mouse.move(x + dx, y + dy, { steps: 4 });
  await tab.mouse.up();
  return drawnAt(id);
}
/** Drags a node several times by (dx, dy) screen pixels, all within one turn of the page. */
const quickDrags = (id, moves) =>
  tab.evaluate(
    ({ nodeId, steps }) => {
      const svg = document.getElementById('graph-svg');
      const halo = document.querySelector(`.graph-node[data-id="${nodeId}"] circle.halo`);
      const pointer = (type, target, x, y) =>
        target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, isPrimary: true, clientX: x, clientY: y }));
      for (const [dx, dy] of steps) {
        const box = halo.getBoundingClientRect();
        const x = box.x + box.width / 2;
        const y = box.y + box.height / 2;
        pointer('pointerdown', halo, x, y);
        pointer('pointermove', svg, x + dx, y + dy);
        pointer('pointerup', svg, x + dx, y + dy);
      }
    },
    { nodeId: id, steps: moves },
  );
const drawnAt = (id) =>
  tab.evaluate((nodeId) => {
    const [, x, y] = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(
      document.querySelector(`.graph-node[data-id="${nodeId}"]`).getAttribute('transform'),
    );
    return { x: Number(x), y: Number(y) };
  }, id);

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  await openStudio();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test('the first start seeds the built-in example and shows it with its types and nodes', { skip, timeout: 60_000 }, async () => {
  assert.equal((await title()).trim(), 'The night the Point light went dark ✎');
  const record = await stored();
  assert.equal(record.revision, 1);
  const sidebar = await tab.evaluate(() => ({
    count: document.getElementById('entity-count').textContent,
    rows: document.querySelectorAll('#entity-list .entity-row').length,
    allNodes: document.querySelector('#type-filters .filter-item.all .count').textContent,
    allLinks: document.querySelector('#link-type-filters .filter-item.all .count').textContent,
    nodeTypes: document.querySelectorAll('#type-filters .filter-item').length,
    status: document.getElementById('local-save-status').textContent,
    save: document.querySelector('[data-action="save-graph"]').textContent,
    description: document.getElementById('graph-description-row').hidden,
  }));
  assert.deepEqual(sidebar, {
    count: '24', rows: 24, allNodes: '24', allLinks: '33',
    nodeTypes: record.graph.nodeTypes.length + 1, status: 'Saved locally', save: 'Save', description: false,
  });
  assert.deepEqual(problems, []);
});

test('search and the type filter narrow the list and dim the picture together', { skip, timeout: 60_000 }, async () => {
  const { graph } = await stored();
  const type = graph.nodeTypes[0];
  await tab.click(`#type-filters [data-filter="${type.id}"]`);
  const ofType = graph.nodes.filter((node) => node.typeId === type.id);
  const listed = () => tab.evaluate(() => [...document.querySelectorAll('#entity-list .entity-row')].map((row) => row.dataset.selectNode));
  assert.deepEqual(await listed(), ofType.map((node) => node.id));
  const dimmed = await tab.evaluate(() => [...document.querySelectorAll('#graph-viewport > .graph-node[opacity=".16"]')].length);
  assert.equal(dimmed, graph.nodes.length - ofType.length);

  await tab.fill('#search', '  ZZZ-nothing ');
  assert.equal(await tab.evaluate(() => document.querySelector('#entity-list .empty-list').textContent), 'No nodes match this view.');
  const word = ofType[0].label.split(' ')[0];
  await tab.fill('#search', word.toUpperCase());
  assert.ok((await listed()).includes(ofType[0].id));
  await tab.fill('#search', '');
  await tab.click('#type-filters [data-filter="all"]');
  assert.equal((await listed()).length, graph.nodes.length);
  await tab.click(`#entity-list [data-select-node="${ofType[0].id}"]`);
  assert.ok(await tab.evaluate((id) => document.querySelector(`.graph-node[data-id="${id}"]`).classList.contains('selected'), ofType[0].id));
});

test('rapid drags are saved in one write, shown as saved, and come back after a reload', { skip, timeout: 60_000 }, async () => {
  const before = (await stored()).revision;
  const { graph } = await stored();
  const id = graph.nodes[3].id;
  // Each change of the save state redraws the bars; only what shows the state may be written,
  // and the redraws find their elements without a search that walks the drawing (a search of the
  // whole page, or one whose match lies after the drawing; an id is looked up, not searched for).
  await tab.evaluate(() => {
    globalThis.pageSearches = new Set();
    globalThis.pageQueries = { querySelector: Document.prototype.querySelector, querySelectorAll: Document.prototype.querySelectorAll };
    const drawing = document.getElementById('graph-svg');
    const byStudio = () => new Error().stack.includes('/app.js');
    const walksDrawing = (selector, found) =>
      !/^#[\w-]+$/.test(selector) && (found === null || !!(drawing.compareDocumentPosition(found) & Node.DOCUMENT_POSITION_FOLLOWING));
    Document.prototype.querySelector = function (selector) {
      const found = globalThis.pageQueries.querySelector.call(this, selector);
      if (byStudio() && walksDrawing(selector, found)) globalThis.pageSearches.add(selector);
      return found;
    };
    Document.prototype.querySelectorAll = function (selector) {
      if (byStudio()) globalThis.pageSearches.add(selector);
      return globalThis.pageQueries.querySelectorAll.call(this, selector);
    };
    globalThis.barWrites = new Set();
    const name = (node) => {
      const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
      const named = element.closest('[id], [data-action]');
      return named.id ? `#${named.id}` : named.dataset.action;
    };
    globalThis.barObserver = new MutationObserver((records) => {
      for (const record of records) globalThis.barWrites.add(name(record.target));
    });
    for (const bar of document.querySelectorAll('.topbar, .canvas-toolbar, #reveal-timeline')) {
      globalThis.barObserver.observe(bar, { attributes: true, characterData: true, childList: true, subtree: true });
    }
  });
  // Two drags in quick succession (dispatched in one go, so a busy machine cannot space them out
  // beyond the autosave's delay): the autosave writes once, 600 ms after the second.
  await quickDrags(id, [[30, 10], [30, 10]]);
  const moved = await drawnAt(id);
  assert.match(await saveStatus(), /Autosave pending…|Saving locally…/);
  assert.equal(await tab.evaluate(() => document.getElementById('dirty-dot').hidden), false);
  assert.equal(await tab.evaluate(() => document.querySelector('[data-action="save-graph"]').textContent), 'Save changes');
  await waitFor(async () => (await saveStatus()) === 'Saved locally', 'the autosave');
  const { barWrites, pageSearches } = await tab.evaluate(() => {
    globalThis.barObserver.disconnect();
    Object.assign(Document.prototype, globalThis.pageQueries);
    return { barWrites: [...globalThis.barWrites].sort(), pageSearches: [...globalThis.pageSearches] };
  });
  assert.deepEqual(barWrites, ['#dirty-dot', '#local-save-status', 'save-graph']);
  assert.deepEqual(pageSearches, []);
  const record = await stored();
  assert.equal(record.revision, before + 1);
  assert.deepEqual(record.graph.layout.positions2d.find((point) => point.id === id), { id, ...moved });

  await openStudio();
  assert.deepEqual(await drawnAt(id), moved);
});

test('a failing save keeps the edit and shows why; the next save clears it', { skip, timeout: 60_000 }, async () => {
  const folder = await projectFolder();
  const before = (await stored()).revision;
  // The save writes the last record to previous.json first; a folder in its place makes it fail.
  await rm(join(folder, 'previous.json'), { force: true });
  await mkdir(join(folder, 'previous.json'));
  const { graph } = await stored();
  const id = graph.nodes[5].id;
  await dragNode(id, -40, 0);
  await waitFor(async () => (await saveStatus()) === 'Not saved · retry Save', 'the failed save');
  const toast = await tab.evaluate(() => ({ text: toast.textContent, error: toast.classList.contains('error') }));
  assert.match(toast.text, /^Could not save locally: ./);
  assert.equal(toast.error, true);
  assert.equal(await tab.evaluate(() => document.getElementById('local-save-status').title), toast.text);
  assert.equal((await stored()).revision, before);

  await rm(join(folder, 'previous.json'), { recursive: true });
  await tab.click('[data-action="save-graph"]');
  await waitFor(async () => (await saveStatus()) === 'Saved locally', 'the retried save');
  assert.equal(await tab.evaluate(() => toast.textContent), 'Saved on this computer.');
  assert.equal((await stored()).revision, before + 1);
  assert.equal(await tab.evaluate(() => document.getElementById('dirty-dot').hidden), true);
});

test('a close request closes at once when clean, saves first when not, and stays when that save fails', { skip, timeout: 60_000 }, async () => {
  const start = await destroyed();
  await requestClose();
  await waitFor(async () => (await destroyed()) === start + 1, 'the clean close');

  await openStudio();
  const { graph } = await stored();
  const before = (await stored()).revision;
  const folder = await projectFolder();
  await rm(join(folder, 'previous.json'), { force: true });
  await mkdir(join(folder, 'previous.json'));
  await dragNode(graph.nodes[7].id, 0, 40);
  await requestClose();
  await waitFor(async () => (await saveStatus()) === 'Not saved · retry Save', 'the failed flush');
  await tab.waitForTimeout(300);
  assert.equal(await destroyed(), start + 1, 'a failed save keeps the window');

  await rm(join(folder, 'previous.json'), { recursive: true });
  const moved = await dragNode(graph.nodes[7].id, 0, 40);
  await requestClose();
  await waitFor(async () => (await destroyed()) === start + 2, 'the close after saving');
  const record = await stored();
  assert.equal(record.revision, before + 1);
  assert.deepEqual(record.graph.layout.positions2d.find((point) => point.id === graph.nodes[7].id), { id: graph.nodes[7].id, ...moved });
  assert.deepEqual(problems, []);
});
