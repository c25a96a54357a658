// The view engine in the real studio markup, driven with the mouse and keyboard in Chromium: the
// engine module is bundled at test time in place of the studio's app.js, with hooks that record
// their calls, and shows the built-in example or small documents made here.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, rm, symlink } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { launchBrowser, newPage, paths, skip, startHost, temporaryFolder } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pixel =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

let assets;
let host;
let browser;
let tab;
const problems = [];

before(async () => {
  if (skip) return;
  assets = await temporaryFolder('engine');
  await build({
    entryPoints: [join(here, 'engine-page.mjs')],
    bundle: true,
    format: 'iife',
    target: 'chrome120',
    outfile: join(assets, 'app.js'),
    logLevel: 'silent',
  });
  await copyFile(join(paths.distDesktop, 'index.html'), join(assets, 'index.html'));
  await symlink(join(paths.distDesktop, 'builtin'), join(assets, 'builtin'));
  host = await startHost({ assets });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1280, height: 800 });
  // A selection eases the view toward it; with reduced motion it jumps, so the pointer tests
  // measure and aim at a picture that stands still.
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  tab.on('pageerror', (error) => problems.push(error.message));
  tab.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await tab.goto(host.url('/'));
  assert.equal(await tab.evaluate(() => typeof globalThis.engineTest?.view), 'object', problems.join('\n'));
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (assets) await rm(assets, { recursive: true, force: true });
});

const loadExample = () => tab.evaluate(() => engineTest.load(engineTest.example()));
const calls = () => tab.evaluate(() => engineTest.calls.splice(0));
const viewport = () => tab.evaluate(() => ({ ...engineTest.view.state.viewport }));
const translate = (selector) =>
  tab.evaluate((s) => {
    const match = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(document.querySelector(s).getAttribute('transform'));
    return { x: Number(match[1]), y: Number(match[2]) };
  }, selector);
const centreOf = async (selector) => {
  const box = await tab.locator(selector).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

function smallGraph() {
  return {
    schemaVersion: 1,
    graph: { id: 'g', title: 'Small' },
    nodeTypes: [
      { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
      { id: 'place', label: 'Place', color: '#91bc9c', shape: 'square', visual: { kind: 'icon', name: 'anchor' } },
    ],
    edgeTypes: [
      { id: 'knows', label: 'knows', color: '#ed8679', directed: true },
      { id: 'near', label: 'near', color: '#81b4d3', directed: false },
    ],
    nodes: [
      { id: 'ada', typeId: 'person', label: 'Ada Marrow', notes: 'keeper', properties: {}, attachmentIds: [] },
      { id: 'port', typeId: 'place', label: 'Port', notes: '', properties: {}, attachmentIds: [] },
      {
        id: 'plate', typeId: 'person', label: 'Glass plate', notes: '', properties: {}, attachmentIds: [],
        appearance: { size: 30, visual: { kind: 'image', dataUrl: pixel, width: 2, height: 1 } },
      },
      { id: 'odd', typeId: 'person', label: 'Odd', notes: '', properties: {}, attachmentIds: [], appearance: { shape: 'hexagon' } },
    ],
    edges: [
      { id: 'e1', sourceId: 'ada', targetId: 'port', typeId: 'knows', status: '', notes: '', attachmentIds: [] },
      { id: 'e2', sourceId: 'port', targetId: 'plate', typeId: 'near', status: '', notes: '', attachmentIds: [] },
    ],
    attachments: [],
    layout: {
      mode: '2d',
      positions2d: [
        { id: 'ada', x: -200, y: 0 },
        { id: 'port', x: 0, y: 0 },
        { id: 'plate', x: 200, y: 0 },
        { id: 'odd', x: 0, y: 200 },
      ],
      positions3d: [],
    },
  };
}

test('the example is drawn: every node and link, arrows for directed types, labels and fitted', { skip, timeout: 60_000 }, async () => {
  await loadExample();
  const drawn = await tab.evaluate(() => {
    const graph = engineTest.view.state.graph;
    const directed = new Set(graph.edgeTypes.filter((type) => type.directed).map((type) => type.id));
    return {
      nodes: document.querySelectorAll('#graph-viewport > .graph-node').length,
      links: document.querySelectorAll('#graph-viewport > .graph-edge').length,
      arrows: document.querySelectorAll('.graph-edge path').length,
      expectedArrows: graph.edges.filter((edge) => directed.has(edge.typeId)).length,
      linksBeforeNodes: document.querySelector('#graph-viewport').firstElementChild.classList.contains('graph-edge'),
      labels: [...document.querySelectorAll('.graph-node text')].map((text) => text.textContent),
      expectedLabels: graph.nodes.map((node) => node.label.replaceAll(' ', '')),
      shapes: ['circle.halo', 'rect', 'path'].map((s) => document.querySelectorAll(`.graph-node ${s}`).length),
      ariaLabel: document.querySelector('.graph-node').getAttribute('aria-label'),
    };
  });
  assert.equal(drawn.nodes, 24);
  assert.equal(drawn.links, 33);
  assert.equal(drawn.arrows, drawn.expectedArrows);
  assert.ok(drawn.linksBeforeNodes);
  assert.deepEqual(drawn.labels.map((label) => label.replaceAll(' ', '')), drawn.expectedLabels);
  assert.equal(drawn.shapes[0], 24);
  assert.ok(drawn.shapes[1] > 0 && drawn.shapes[2] > 0, 'squares and diamonds are drawn');
  assert.match(drawn.ariaLabel, /^.+, .+$/);
  // Stored positions are pinned: the first node sits exactly where the document put it.
  const first = await tab.evaluate(() => engineTest.view.state.graph.layout.positions2d[0]);
  const at = await translate(`.graph-node[data-id="${first.id}"]`);
  assert.deepEqual(at, { x: first.x, y: first.y });
  assert.ok((await viewport()).k >= 0.36);
  assert.deepEqual(problems, []);
});

test('icons, pictures and unexpected shapes draw as their visuals', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), smallGraph());
  const visuals = await tab.evaluate(() => {
    const group = (id) => document.querySelector(`.graph-node[data-id="${id}"]`);
    const icon = group('port').querySelector('svg.node-icon');
    const image = group('plate').querySelector('image.node-image');
    return {
      icon: icon && { name: icon.getAttribute('data-icon'), parts: icon.childElementCount, box: icon.getBBox().width },
      image: image && { width: image.getAttribute('width'), height: image.getAttribute('height'), href: image.getAttribute('href').slice(0, 22) },
      imageScale: group('plate').querySelector('image').getAttribute('transform'),
      dots: ['ada', 'port', 'plate', 'odd'].map((id) => group(id).querySelectorAll('circle[r="4"]').length),
      odd: group('odd').querySelector('circle:not(.halo)').getAttribute('r'),
      undirectedArrow: document.querySelector('.graph-edge[data-id="e2"] path'),
      edgeLabel: document.querySelector('.graph-edge[data-id="e1"] .edge-label').textContent,
    };
  });
  assert.equal(visuals.icon.name, 'anchor');
  assert.ok(visuals.icon.parts > 0 && visuals.icon.box > 0, 'the icon draws its lines');
  assert.deepEqual(visuals.image, { width: '30', height: '15', href: 'data:image/png;base64,' });
  assert.equal(visuals.imageScale, 'scale(2)');
  assert.deepEqual(visuals.dots, [1, 0, 0, 1]);
  assert.equal(visuals.odd, '15');
  assert.equal(visuals.undirectedArrow, null);
  assert.equal(visuals.edgeLabel, 'knows');
});

test('zoom buttons, fit, wheel and background panning move the view', { skip, timeout: 60_000 }, async () => {
  await loadExample();
  const fitted = await viewport();
  await tab.click('[data-action="zoom-in"]');
  assert.ok(Math.abs((await viewport()).k - fitted.k * 1.23) < 1e-9);
  await tab.click('[data-action="zoom-out"]');
  await tab.click('[data-action="zoom-out"]');
  assert.ok(Math.abs((await viewport()).k - fitted.k / 1.23) < 1e-9);
  await tab.click('[data-action="fit"]');
  assert.deepEqual(await viewport(), fitted);

  const svg = await tab.locator('#graph-svg').boundingBox();
  await tab.mouse.move(svg.x + 30, svg.y + 30);
  await tab.mouse.wheel(0, -100);
  await tab.waitForFunction((k) => engineTest.view.state.viewport.k !== k, fitted.k);
  const wheeled = await viewport();
  assert.ok(Math.abs(wheeled.k - fitted.k * 1.1) < 1e-9);
  // The world point under the pointer stayed put.
  assert.ok(Math.abs((30 - wheeled.x) / wheeled.k - (30 - fitted.x) / fitted.k) < 1e-6);

  await calls();
  await tab.mouse.move(svg.x + 20, svg.y + svg.height - 20);
  await tab.mouse.down();
  await tab.mouse.move(svg.x + 80, svg.y + svg.height - 60, { steps: 4 });
  await tab.mouse.up();
  const panned = await viewport();
  assert.deepEqual([panned.x - wheeled.x, panned.y - wheeled.y, panned.k], [60, -40, wheeled.k]);
  assert.equal(
    await tab.evaluate(() => document.getElementById('graph-viewport').getAttribute('transform')),
    `translate(${panned.x} ${panned.y}) scale(${panned.k})`,
  );
  assert.ok(!(await calls()).includes('onSelection'), 'a pan that moved selects nothing');
});

test('dragging a node moves it and its links, captures the layout and reports the change', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), smallGraph());
  const before = await translate('.graph-node[data-id="ada"]');
  const start = await centreOf('.graph-node[data-id="ada"] circle.halo');
  await tab.mouse.move(start.x, start.y);
  await tab.mouse.down();
  await tab.mouse.move(start.x + 40, start.y + 60, { steps: 5 });
  await tab.mouse.up();
  const k = (await viewport()).k;
  const after = await translate('.graph-node[data-id="ada"]');
  assert.ok(Math.abs(after.x - before.x - 40 / k) < 1e-6 && Math.abs(after.y - before.y - 60 / k) < 1e-6);
  const line = await tab.evaluate(() => {
    const element = document.querySelector('.graph-edge[data-id="e1"] .line');
    return { x: Number(element.getAttribute('x1')), y: Number(element.getAttribute('y1')) };
  });
  assert.deepEqual(line, after);
  const seen = await calls();
  assert.ok(seen.includes('onNodeDrag'));
  assert.deepEqual(seen.filter((name) => name !== 'onNodeDrag'), ['onChanged']);
  const layout = await tab.evaluate(() => engineTest.view.state.graph.layout);
  assert.equal(layout.mode, '2d');
  assert.deepEqual(layout.positions2d.find((point) => point.id === 'ada'), { id: 'ada', ...after });
  assert.deepEqual(layout.positions3d, []);
  // After the drag every node is pinned.
  assert.ok(await tab.evaluate(() => engineTest.view.state.simNodes.every((node) => node.fx === node.x)));

  // Read-only (presenting, or canEdit false): the drag does not move the node and selects it.
  await tab.evaluate(() => {
    engineTest.editable = false;
  });
  const again = await centreOf('.graph-node[data-id="port"] svg.node-icon');
  const portBefore = await translate('.graph-node[data-id="port"]');
  await tab.mouse.move(again.x, again.y);
  await tab.mouse.down();
  await tab.mouse.move(again.x + 50, again.y, { steps: 3 });
  await tab.mouse.up();
  await tab.evaluate(() => {
    engineTest.editable = true;
  });
  assert.deepEqual(await translate('.graph-node[data-id="port"]'), portBefore);
  assert.deepEqual(await tab.evaluate(() => engineTest.view.state.selection), { kind: 'node', id: 'port' });
  assert.ok(!(await calls()).includes('onChanged'));
});

test('selecting by pointer and keyboard, and clearing on the background', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), smallGraph());
  const node = await centreOf('.graph-node[data-id="plate"] image');
  await tab.mouse.click(node.x, node.y);
  assert.deepEqual(await tab.evaluate(() => engineTest.view.state.selection), { kind: 'node', id: 'plate' });
  assert.deepEqual(await calls(), ['onPause', 'onClearDetails', 'onSelection', 'onTimelineRender']);
  assert.ok(await tab.evaluate(() => document.querySelector('.graph-node[data-id="plate"]').classList.contains('selected')));

  // A link selects on click, at its midpoint on the wide hit line.
  const a = await centreOf('.graph-node[data-id="port"] svg.node-icon');
  const b = await centreOf('.graph-node[data-id="plate"] image');
  await tab.mouse.click((a.x + b.x) / 2, (a.y + b.y) / 2 + 4);
  assert.deepEqual(await tab.evaluate(() => engineTest.view.state.selection), { kind: 'edge', id: 'e2' });
  const classes = await tab.evaluate(() =>
    [...document.querySelectorAll('.selected')].map((element) => element.getAttribute('data-id')),
  );
  assert.deepEqual(classes, ['e2']);

  await tab.focus('.graph-node[data-id="ada"]');
  await tab.keyboard.press('Enter');
  assert.deepEqual(await tab.evaluate(() => engineTest.view.state.selection), { kind: 'node', id: 'ada' });

  const svg = await tab.locator('#graph-svg').boundingBox();
  await tab.mouse.click(svg.x + 10, svg.y + 10);
  assert.equal(await tab.evaluate(() => engineTest.view.state.selection), null);
});

test('filters and search dim what does not match; the timeline hides what is not revealed', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), smallGraph());
  const opacities = () =>
    tab.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('#graph-viewport > g')].map((group) => [
          group.getAttribute('data-id'),
          `${group.getAttribute('opacity')}${group.style.visibility === 'hidden' ? ' hidden' : ''}`,
        ]),
      ),
    );
  await tab.evaluate(() => {
    engineTest.view.state.typeFilter = 'person';
    engineTest.view.highlightGraph();
  });
  assert.deepEqual(await opacities(), { e1: '.12', e2: '.12', ada: '1', port: '.16', plate: '1', odd: '1' });
  await tab.evaluate(() => {
    Object.assign(engineTest.view.state, { typeFilter: 'all', search: 'keeper' });
    engineTest.view.highlightGraph();
  });
  assert.deepEqual(await opacities(), { e1: '.12', e2: '.12', ada: '1', port: '.16', plate: '.16', odd: '.16' });

  await tab.evaluate(() => {
    const { state } = engineTest.view;
    state.search = '';
    state.graph.nodes[2].revealAt = 80;
    Object.assign(state, { timelineActive: true, timelinePosition: 50 });
    engineTest.view.highlightGraph();
  });
  const hidden = await opacities();
  assert.equal(hidden.plate, '.12 hidden');
  assert.equal(hidden.e2, '.08 hidden');
  assert.equal(await tab.evaluate(() => document.querySelector('[data-id="plate"]').getAttribute('tabindex')), '-1');

  // Selecting a hidden item outside presentation mode asks the timeline to seek first.
  await calls();
  await tab.evaluate(() => engineTest.view.setSelection('node', 'plate'));
  assert.deepEqual((await calls()).slice(0, 2), ['onPause', 'onTimelineSeek 80']);
  // In presentation mode it is refused: only onPause ran and the old selection stays.
  await tab.evaluate(() => {
    engineTest.view.state.presentationMode = true;
    engineTest.view.setSelection('node', 'ada');
    engineTest.view.state.selection = { kind: 'node', id: 'port' };
    engineTest.view.setSelection('node', 'plate');
  });
  assert.deepEqual(await tab.evaluate(() => engineTest.view.state.selection), { kind: 'node', id: 'port' });
  await tab.evaluate(() => {
    Object.assign(engineTest.view.state, { presentationMode: false, timelineActive: false });
  });
});

test('the toast shows the newest message and hides it after its time', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate(() => {
    engineTest.view.notify('First');
    engineTest.view.notify('Second <b>', true, 300);
  });
  const shown = await tab.evaluate(() => ({ text: toast.textContent, error: toast.classList.contains('error'), visible: toast.classList.contains('visible') }));
  assert.deepEqual(shown, { text: 'Second <b>', error: true, visible: true });
  await tab.waitForFunction(() => !toast.classList.contains('visible'), null, { timeout: 2_000 });
  assert.deepEqual(await tab.evaluate(() => [engineTest.view.handleAction('no-such-action'), engineTest.view.handleAction('fit')]), [false, true]);
});
