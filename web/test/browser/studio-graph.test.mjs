// The studio page as a user meets it in Chromium through the test host: the built-in example in
// 2D, its toolbar's zoom and fit, dragging a node, and the "Auto layout" dialog's three layouts.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage, paths, skip, startHost } from './harness.mjs';

let host;
let browser;
let tab;
const problems = [];

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  tab.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

/** Every node's drawn position, by id. */
const nodePositions = () =>
  tab.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('#graph-viewport > .graph-node')].map((group) => {
        const [, x, y] = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(group.getAttribute('transform'));
        return [group.getAttribute('data-id'), { x: Number(x), y: Number(y) }];
      }),
    ),
  );
const viewportTransform = () => tab.evaluate(() => document.getElementById('graph-viewport').getAttribute('transform'));

async function applyLayout(algorithm, spacing = 'normal', reduce = true) {
  await tab.click('[data-action="auto-layout"]');
  const dialog = tab.locator('#editor-dialog');
  assert.equal(await dialog.locator('h2').textContent(), 'Auto layout');
  assert.equal(await dialog.locator('.detail-kicker').textContent(), '2D / LAYOUT');
  await dialog.locator('select[name="algorithm"]').selectOption(algorithm);
  await dialog.locator('select[name="spacing"]').selectOption(spacing);
  await dialog.locator('input[name="reduce-crossings"]').setChecked(reduce);
  await dialog.locator('button[type="submit"]', { hasText: 'Apply layout' }).click();
  await tab.waitForFunction(() => !document.getElementById('editor-dialog').open);
  return nodePositions();
}

test('the built-in example is drawn in 2D with its toolbar working', { skip, timeout: 60_000 }, async () => {
  const counts = await tab.evaluate(() => ({
    nodes: document.querySelectorAll('#graph-viewport > .graph-node').length,
    links: document.querySelectorAll('#graph-viewport > .graph-edge').length,
    empty: document.getElementById('empty-graph').hidden,
  }));
  assert.deepEqual(counts, { nodes: 24, links: 33, empty: true });
  const fitted = await viewportTransform();
  await tab.click('[data-action="zoom-in"]');
  assert.notEqual(await viewportTransform(), fitted);
  await tab.click('[data-action="fit"]');
  assert.equal(await viewportTransform(), fitted);
  assert.deepEqual(problems, []);
});

test('a title save keeps the drawing as it stands; a label edit redraws it', { skip, timeout: 60_000 }, async () => {
  const picture = () => tab.evaluate(() => document.getElementById('graph-viewport').outerHTML);
  await tab.click('[data-action="zoom-in"]');
  await tab.click('[data-action="fit"]');
  const before = await picture();
  await tab.evaluate(() => {
    document.querySelector('#graph-viewport > .graph-node').kept = true;
  });
  await tab.click('[data-action="zoom-in"]');

  await tab.click('[data-action="edit-graph"]');
  await tab.fill('#editor-form [name="title"]', 'Harbour inquiry');
  await tab.fill('#editor-form [name="description"]', 'Notes for the inquest.');
  await tab.click('#editor-dialog button[type="submit"]');
  await tab.waitForSelector('#editor-dialog:not([open])', { state: 'attached' });
  assert.equal(await tab.textContent('#graph-title-button'), 'Harbour inquiry ✎');
  // Fitted again, every group where it was, with the same attributes: the same picture, not rebuilt.
  assert.equal(await picture(), before);
  assert.equal(await tab.evaluate(() => document.querySelector('#graph-viewport > .graph-node').kept), true);

  const id = await tab.evaluate(() => document.querySelector('#graph-viewport > .graph-node').getAttribute('data-id'));
  await tab.click(`#entity-list [data-select-node="${id}"]`);
  await tab.click('#preview-hub [data-action="open-details"]');
  await tab.fill('#detail-form [name="label"]', 'Renamed light');
  await tab.click('#detail-dialog button[type="submit"]');
  await tab.waitForSelector('#detail-dialog:not([open])', { state: 'attached' });
  const redrawn = await tab.evaluate((nodeId) => {
    const group = document.querySelector(`#graph-viewport > .graph-node[data-id="${nodeId}"]`);
    return { kept: group.kept === true, label: group.querySelector('text').textContent };
  }, id);
  assert.deepEqual(redrawn, { kept: false, label: 'Renamed light' });
  await tab.keyboard.press('Escape');
  assert.deepEqual(problems, []);
});

test('a node follows the pointer when dragged and its links follow it', { skip, timeout: 60_000 }, async () => {
  const before = await nodePositions();
  const [id] = Object.keys(before);
  const box = await tab.locator(`.graph-node[data-id="${id}"] circle.halo`).boundingBox();
  const start = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await tab.mouse.move(start.x, start.y);
  await tab.mouse.down();
  await tab.mouse.move(start.x + 60, start.y + 30, { steps: 6 });
  await tab.mouse.up();
  const after = await nodePositions();
  assert.ok(after[id].x > before[id].x && after[id].y > before[id].y);
  const others = Object.keys(before).filter((other) => other !== id);
  assert.ok(others.every((other) => after[other].x === before[other].x && after[other].y === before[other].y));
  const ends = await tab.evaluate((nodeId) => {
    const document_ = JSON.parse(document.getElementById('demo-graph').textContent);
    const edge = document_.edges.find((candidate) => candidate.sourceId === nodeId);
    const line = document.querySelector(`.graph-edge[data-id="${edge.id}"] .line`);
    return { x: Number(line.getAttribute('x1')), y: Number(line.getAttribute('y1')) };
  }, id);
  assert.deepEqual(ends, after[id]);
});

test('the three automatic layouts rearrange the example', { skip, timeout: 90_000 }, async () => {
  // The example's largest node has size 29, so the distance unit is 29 + 44.
  const unit = 73;
  const circle = Object.values(await applyLayout('circle', 'normal', false));
  const radius = unit / Math.sin(Math.PI / circle.length);
  for (const point of circle) assert.ok(Math.abs(Math.hypot(point.x, point.y) - radius) < 1e-6);

  const hierarchy = Object.values(await applyLayout('hierarchy', 'spacious', true));
  const columns = new Set(hierarchy.map((point) => Math.round((point.x / (3 * unit * 1.5)) * 1e6) / 1e6));
  assert.ok([...columns].every(Number.isInteger), 'every node stands in a column');
  assert.ok(columns.size > 1);

  const force = await applyLayout('force');
  assert.ok(Object.values(force).every((point) => Number.isFinite(point.x) && Number.isFinite(point.y)));
  const distinct = new Set(Object.values(force).map((point) => `${Math.round(point.x)},${Math.round(point.y)}`));
  assert.equal(distinct.size, 24);
  assert.deepEqual(problems, []);
});
