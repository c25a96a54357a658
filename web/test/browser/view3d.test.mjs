// The 3D view and camera motion in Chromium with WebGL from SwiftShader: the real studio shows the
// built-in example in 3D with every node, its colours and its labels, and keeps the selection
// from 2D to 3D and back; the engine in the studio markup moves the 2D viewport and the 3D camera
// over several frames to exactly the requested view, restores captured views exactly, stops when
// the view is touched, jumps when reduced motion is asked for, draws every scene on one WebGL
// context and frees what each made in it, and stays in 2D with its message where WebGL is missing. With VG_SHOTS set to a folder, the 3D screenshot is written there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildTestPage, launchBrowser, newPage, paths, skip, startHost, waitFor } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const shots = process.env.VG_SHOTS;
const startMessage = '3D could not start on this device. The 2D view is still available.';

let studioHost;
let engineHost;
let engineAssets;
let browser;
let studio;
let engine;
const problems = [];

async function openTab(url, watch = true) {
  const tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  await tab.emulateMedia({ reducedMotion: 'no-preference' });
  if (watch) {
    tab.on('pageerror', (error) => problems.push(error.message));
    tab.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  }
  await tab.goto(url);
  return tab;
}

before(async () => {
  if (skip) return;
  studioHost = await startHost({ assets: paths.distDesktop });
  engineAssets = await buildTestPage(join(here, 'engine-page.mjs'), 'view3d');
  engineHost = await startHost({ assets: engineAssets });
  browser = await launchBrowser({ home: studioHost.home, webgl: true });
  studio = await openTab(studioHost.url('/'));
  await studio.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await studio.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
  engine = await openTab(engineHost.url('/'));
  await engine.waitForFunction(() => typeof globalThis.engineTest?.view === 'object');
});

after(async () => {
  await browser?.close();
  await studioHost?.stop();
  await engineHost?.stop();
  if (engineAssets) await rm(engineAssets, { recursive: true, force: true });
});

/**
 * Pixel counts of a screenshot within a box, decoded in the page: per colour, the pixels whose
 * hue lies within 8° of the colour's hue, with some saturation (lighting shades the faces).
 */
function hueCounts(tab, png, colours, box) {
  return tab.evaluate(
    async ({ url, colours, box }) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = new OffscreenCanvas(box.width, box.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, -box.x, -box.y);
      const { data } = context.getImageData(0, 0, box.width, box.height);
      const hsl = (r, g, b) => {
        const max = Math.max(r, g, b);
        const min = Math.min(r, g, b);
        const chroma = max - min;
        let hue = 0;
        if (chroma > 0 && max === r) hue = ((g - b) / chroma + 6) % 6;
        else if (chroma > 0 && max === g) hue = (b - r) / chroma + 2;
        else if (chroma > 0) hue = (r - g) / chroma + 4;
        return { hue: hue * 60, chroma: chroma / 255 };
      };
      const wanted = colours.map((colour) => hsl(...[1, 3, 5].map((at) => Number.parseInt(colour.slice(at, at + 2), 16))).hue);
      const counts = colours.map(() => 0);
      for (let at = 0; at < data.length; at += 4) {
        const { hue, chroma } = hsl(data[at], data[at + 1], data[at + 2]);
        if (chroma < 0.18) continue;
        wanted.forEach((target, index) => {
          const apart = Math.abs(hue - target);
          if (Math.min(apart, 360 - apart) <= 8) counts[index] += 1;
        });
      }
      return counts;
    },
    { url: `data:image/png;base64,${png.toString('base64')}`, colours, box },
  );
}

test('the studio shows the example in 3D: every node, its colours and its labels; selection kept both ways', { skip, timeout: 90_000 }, async () => {
  const graph = await studio.evaluate(() => JSON.parse(document.getElementById('demo-graph').textContent));
  const chosen = graph.nodes[6];
  await studio.click(`#entity-list [data-select-node="${chosen.id}"]`);
  await studio.waitForSelector(`.graph-node.selected[data-id="${chosen.id}"]`);

  await studio.click('[data-action="view-3d"]');
  await studio.waitForSelector('#graph-3d canvas');
  const labelCount = () => studio.evaluate(() => document.querySelectorAll('#graph-3d-labels .graph-3d-label').length);
  await waitFor(async () => (await labelCount()) === graph.nodes.length, 'one label per node');
  // The fit runs 700 ms after the render and moves the camera for 650 ms.
  await studio.waitForTimeout(2000);
  const shown = await studio.evaluate(() => ({
    svgHidden: document.getElementById('graph-svg').hasAttribute('hidden'),
    sceneHidden: document.getElementById('graph-3d').hasAttribute('hidden'),
    labels: [...document.querySelectorAll('.graph-3d-label')].map((label) => label.textContent),
    visible: document.querySelectorAll('.graph-3d-label:not([hidden])').length,
    selected: [...document.querySelectorAll('.graph-3d-label.selected')].map((label) => [label.textContent, label.hidden]),
    ariaLabel: document.querySelector('.graph-3d-label').getAttribute('aria-label'),
    pressed: document.querySelector('[data-action="view-3d"]').getAttribute('aria-pressed'),
  }));
  assert.deepEqual(shown.labels, graph.nodes.map((node) => node.label));
  assert.deepEqual(shown.selected, [[chosen.label, false]], 'the selected node keeps its label, shown');
  assert.ok(shown.visible >= 12, `${shown.visible} labels are shown`);
  assert.equal(shown.ariaLabel, `Open ${graph.nodes[0].label}`);
  assert.deepEqual([shown.svgHidden, shown.sceneHidden, shown.pressed], [true, false, 'true']);

  const canvas = await studio.locator('#graph-3d canvas').boundingBox();
  const png = await studio.screenshot();
  if (shots) await studio.screenshot({ path: join(shots, 'studio-3d.png') });
  const colours = graph.nodeTypes.map((type) => type.color);
  const box = { x: Math.round(canvas.x), y: Math.round(canvas.y), width: Math.round(canvas.width), height: Math.round(canvas.height) };
  const counts = await hueCounts(studio, png, colours, box);
  graph.nodeTypes.forEach((type, index) => assert.ok(counts[index] > 60, `${type.label} nodes are drawn in their colour (${counts[index]} pixels)`));

  // A label selects its node (by keyboard: the overlay may lie over some labels).
  const otherLabel = studio.locator('.graph-3d-label:not([hidden])', { hasNotText: chosen.label }).first();
  const otherText = await otherLabel.textContent();
  await otherLabel.focus();
  await studio.keyboard.press('Enter');
  await studio.waitForSelector('.graph-3d-label.selected');
  assert.deepEqual(await studio.evaluate(() => [...document.querySelectorAll('.graph-3d-label.selected')].map((label) => label.textContent)), [otherText]);
  const picked = graph.nodes.find((node) => node.label === otherText);

  await studio.click('[data-action="view-2d"]');
  await studio.waitForSelector(`.graph-node.selected[data-id="${picked.id}"]`);
  const back = await studio.evaluate(() => ({
    svgHidden: document.getElementById('graph-svg').hasAttribute('hidden'),
    scene: document.getElementById('graph-3d').childElementCount,
    labels: document.getElementById('graph-3d-labels').childElementCount,
  }));
  assert.deepEqual(back, { svgHidden: false, scene: 0, labels: 0 });
  assert.deepEqual(problems, []);
});

/** Runs `start` in the engine page, then samples `read` on every frame for `ms`. */
function framesOf(start, read, ms) {
  return engine.evaluate(
    ({ start, read, ms }) =>
      new Promise((resolve) => {
        const view = engineTest.view;
        const sample = new Function('view', `return (${read})(view)`);
        const samples = [];
        new Function('view', `(${start})(view)`)(view);
        const began = performance.now();
        const frame = () => {
          samples.push(sample(view));
          if (performance.now() - began < ms) requestAnimationFrame(frame);
          else resolve(samples);
        };
        requestAnimationFrame(frame);
      }),
    { start: start.toString(), read: read.toString(), ms },
  );
}

const distinct = (samples) => new Set(samples.map((sample) => JSON.stringify(sample))).size;

test('2D: a transition runs over several frames and ends exactly on its view; captured views restore exactly', { skip, timeout: 60_000 }, async () => {
  await engine.evaluate(() => {
    engineTest.load(engineTest.example());
    engineTest.view.state.simulation.stop();
  });
  const start = await engine.evaluate(() => engineTest.view.captureNavigationView());
  const goal = { ...start, viewport: { x: start.viewport.x - 700, y: start.viewport.y + 90, k: start.viewport.k * 1.8 } };
  await engine.evaluate((view) => {
    engineTest.view.state.navigationView = view;
  }, goal);
  const samples = await framesOf(
    (view) => view.returnToNavigationView({ animate: true, clear: false }),
    (view) => ({ ...view.state.viewport }),
    1500,
  );
  assert.ok(distinct(samples) >= 6, `the viewport moved through ${distinct(samples)} views`);
  assert.deepEqual(samples.at(-1), goal.viewport);
  // A far move pauses at its wide view: some consecutive frames show the same wider viewport.
  const widest = Math.min(...samples.map((sample) => sample.k));
  assert.ok(widest < start.viewport.k, 'it pulls out to a view holding both');

  await engine.click('[data-action="zoom-in"]');
  assert.notDeepEqual(await engine.evaluate(() => engineTest.view.state.viewport), goal.viewport);
  await engine.evaluate((view) => engineTest.view.restoreNavigationView(view), start);
  assert.deepEqual(await engine.evaluate(() => engineTest.view.state.viewport), start.viewport);
  assert.equal(
    await engine.evaluate(() => document.getElementById('graph-viewport').getAttribute('transform')),
    `translate(${start.viewport.x} ${start.viewport.y}) scale(${start.viewport.k})`,
  );
});

test('touching the view stops a transition where it is; reduced motion jumps at once', { skip, timeout: 60_000 }, async () => {
  const start = await engine.evaluate(() => engineTest.view.captureNavigationView());
  const goal = { ...start, viewport: { x: start.viewport.x + 500, y: start.viewport.y, k: start.viewport.k } };
  await engine.evaluate((view) => {
    engineTest.view.state.navigationView = view;
  }, goal);
  const samples = await framesOf(
    (view) => {
      view.returnToNavigationView({ animate: true, clear: false });
      setTimeout(() => document.getElementById('graph-svg').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })), 150);
    },
    (view) => view.state.viewport.x,
    900,
  );
  const stopped = samples.at(-1);
  assert.ok(stopped > start.viewport.x && stopped < goal.viewport.x, `stopped part way at ${stopped}`);
  assert.equal(samples.at(-2), stopped, 'and stays there');

  await engine.emulateMedia({ reducedMotion: 'reduce' });
  const jumped = await engine.evaluate(() => {
    engineTest.view.returnToNavigationView({ animate: true, clear: false });
    return { ...engineTest.view.state.viewport };
  });
  assert.deepEqual(jumped, goal.viewport);
  await engine.emulateMedia({ reducedMotion: 'no-preference' });
});

const pose = (view) => {
  const scene = view.state.graph3d;
  const plain = ({ x, y, z }) => ({ x, y, z });
  return { camera: plain(scene.camera().position), target: plain(scene.controls().target), up: plain(scene.camera().up) };
};

test('3D: the scene starts from the 2D layout; the camera glides to exactly its view; captured views restore', { skip, timeout: 60_000 }, async () => {
  const entered = await engine.evaluate(() => {
    const { view } = engineTest;
    engineTest.calls.length = 0;
    view.setSelection('node', view.state.graph.nodes[2].id, { focus: false });
    view.handleAction('view-3d');
    const first = view.state.graph3dNodes[0];
    const saved = view.state.positions.get(first.id);
    return {
      mode: view.state.viewMode,
      first: [first.x, first.y, first.z, first.fx],
      saved: [saved.x, saved.y],
      selection: view.state.selection,
      calls: engineTest.calls.splice(0),
    };
  });
  assert.equal(entered.mode, '3d');
  assert.deepEqual(entered.first.slice(0, 2), entered.saved, 'the 2D position seeds the 3D one');
  assert.ok(Number.isInteger(entered.first[2]) && entered.first[3] === undefined, 'a hashed depth, not pinned');
  assert.equal(entered.selection.kind, 'node');
  assert.ok(entered.calls.includes('onPause') && entered.calls.includes('onChanged'), entered.calls.join());
  await engine.waitForFunction(() => engineTest.view.state.graph3dMeshes.size === 24);
  await engine.waitForTimeout(1600);

  const start = await engine.evaluate(() => engineTest.view.captureNavigationView());
  assert.deepEqual(Object.keys(start).sort(), ['camera', 'height', 'mode', 'target', 'up', 'viewport', 'width']);
  const goal = {
    ...start,
    target: { x: start.target.x + 40, y: start.target.y - 30, z: start.target.z + 10 },
    camera: { x: start.target.x + 340, y: start.target.y + 120, z: start.target.z + 260 },
  };
  await engine.evaluate((view) => {
    engineTest.view.state.navigationView = view;
  }, goal);
  // The library's frame loop is paused meanwhile: its orbit controls re-derive the pose on every
  // frame, which moves it by a rounding step.
  const samples = await framesOf(
    (view) => {
      view.state.graph3d.pauseAnimation();
      view.returnToNavigationView({ animate: true, clear: false });
    },
    pose,
    1500,
  );
  await engine.evaluate(() => engineTest.view.state.graph3d.resumeAnimation());
  assert.ok(distinct(samples) >= 6, `the camera moved through ${distinct(samples)} poses`);
  assert.deepEqual(samples.at(-1), { camera: goal.camera, target: goal.target, up: goal.up });

  await engine.click('[data-action="zoom-out"]');
  await engine.waitForTimeout(400);
  assert.notDeepEqual((await engine.evaluate(() => engineTest.view.captureNavigationView())).camera, goal.camera);
  const restored = await engine.evaluate((view) => {
    engineTest.view.restoreNavigationView(view);
    return engineTest.view.captureNavigationView();
  }, start);
  assert.deepEqual(restored, start);

  // Back to 2D: the selection stays, the scene goes, the 3D layout is kept for the next time.
  const left = await engine.evaluate(() => {
    const { view } = engineTest;
    view.setSelection('node', view.state.graph.nodes[2].id, { focus: false });
    view.handleAction('view-2d');
    return {
      mode: view.state.viewMode,
      selection: view.state.selection,
      scene: view.state.graph3d,
      kept: view.state.graph3dPositions.size,
      selectedGroup: document.querySelector('.graph-node.selected')?.getAttribute('data-id'),
    };
  });
  assert.deepEqual(left, { mode: '2d', selection: entered.selection, scene: null, kept: 24, selectedGroup: entered.selection.id });
  assert.deepEqual(problems, []);
});

const pixel =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function visualsGraph() {
  const node = (id, typeId, extra = {}) => ({ id, typeId, label: id, notes: '', properties: {}, attachmentIds: [], ...extra });
  return {
    schemaVersion: 1,
    graph: { id: 'g', title: 'Visuals' },
    nodeTypes: [
      { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
      { id: 'place', label: 'Place', color: '#91bc9c', shape: 'square', visual: { kind: 'icon', name: 'anchor' } },
      { id: 'event', label: 'Event', color: '#efa560', shape: 'diamond', size: 21 },
    ],
    edgeTypes: [
      { id: 'knows', label: 'knows', color: '#ed8679', directed: true },
      { id: 'near', label: 'near', color: '#81b4d3', directed: false },
    ],
    nodes: [
      node('ada', 'person'),
      node('port', 'place'),
      node('plate', 'person', { appearance: { size: 30, visual: { kind: 'image', dataUrl: pixel, width: 2, height: 1 } } }),
      node('gale', 'event'),
      node('odd', 'person', { appearance: { shape: 'hexagon' } }),
    ],
    edges: [
      { id: 'e1', sourceId: 'ada', targetId: 'port', typeId: 'knows', status: '', notes: '', attachmentIds: [] },
      { id: 'e2', sourceId: 'port', targetId: 'gale', typeId: 'near', status: '', notes: '', attachmentIds: [] },
    ],
    attachments: [],
    layout: { mode: '2d', positions2d: [], positions3d: [] },
  };
}

test('3D objects follow the appearance, the selection and the filters, and are released on leaving', { skip, timeout: 60_000 }, async () => {
  await engine.evaluate((graph) => {
    engineTest.load(graph);
    engineTest.view.setViewMode('3d');
  }, visualsGraph());
  await engine.waitForFunction(() => engineTest.view.state.graph3dMeshes.size === 5);
  const read = () =>
    engine.evaluate(() => {
      const { state } = engineTest.view;
      const object = (id) => {
        const made = state.graph3dMeshes.get(id);
        const scale = [made.scale.x, made.scale.y, made.scale.z].map((value) => Math.round(value * 1000) / 1000);
        if (made.isSprite) return { sprite: made.userData.visual.kind, scale, colour: `#${made.material.color.getHexString()}`, opacity: made.material.opacity };
        return {
          geometry: made.geometry.type,
          scale,
          colour: `#${made.material.color.getHexString()}`,
          emissive: `#${made.material.emissive.getHexString()}`,
        };
      };
      const link = (id) => state.graph3d.linkColor()({ id });
      return {
        objects: Object.fromEntries(['ada', 'port', 'plate', 'gale', 'odd'].map((id) => [id, object(id)])),
        links: [link('e1'), link('e2'), link('gone')],
        arrows: ['e1', 'e2'].map((id) => state.graph3d.linkDirectionalArrowLength()({ id })),
        dimmed: [...document.querySelectorAll('.graph-3d-label.dimmed')].map((label) => label.textContent),
        selected: [...document.querySelectorAll('.graph-3d-label.selected')].map((label) => label.textContent),
      };
    });
  const plain = await read();
  assert.deepEqual(plain.objects, {
    ada: { geometry: 'SphereGeometry', scale: [1, 1, 1], colour: '#80c6df', emissive: '#dceaf2' },
    port: { sprite: 'icon', scale: [16, 16, 1], colour: '#91bc9c', opacity: 1 },
    plate: { sprite: 'image', scale: [32, 16, 1], colour: '#ffffff', opacity: 1 },
    gale: { geometry: 'OctahedronGeometry', scale: [1.4, 1.4, 1.4], colour: '#efa560', emissive: '#dceaf2' },
    odd: { geometry: 'SphereGeometry', scale: [1, 1, 1], colour: '#80c6df', emissive: '#dceaf2' },
  });
  assert.deepEqual(plain.links, ['#ee9b91', '#96c0da', '#a8bfcc']);
  assert.deepEqual(plain.arrows, [5, 0]);

  const filtered = await engine.evaluate(() => {
    const { view } = engineTest;
    view.state.typeFilter = 'person';
    view.setSelection('node', 'gale', { focus: false });
  }).then(read);
  // Gale is selected but filtered out: dimmed to 0.17, grown by 1.3, with the selection's glow.
  assert.deepEqual(filtered.objects.gale, { geometry: 'OctahedronGeometry', scale: [1.82, 1.82, 1.82], colour: '#f2ebe1', emissive: '#b56e0c' });
  assert.deepEqual(filtered.objects.port, { sprite: 'icon', scale: [16, 16, 1], colour: '#91bc9c', opacity: 0.17 });
  assert.deepEqual(filtered.dimmed, ['port', 'gale']);
  assert.deepEqual(filtered.selected, ['gale']);
  // Both links touch a filtered-out node: weight 0.16.
  assert.deepEqual(filtered.links.slice(0, 2), ['#f2e7e7', '#e1eef5']);

  // Selecting with the reveal: the layout holds still and the camera slides, without turning,
  // until it looks at the node, which then stands in the middle of the host.
  const samples = await framesOf((view) => view.setSelection('node', 'ada'), pose, 900);
  assert.ok(distinct(samples) >= 4, `the camera slid through ${distinct(samples)} poses`);
  const revealed = await engine.evaluate(() => {
    const { view } = engineTest;
    const node = view.state.graph3dNodes.find((item) => item.id === 'ada');
    const host = document.getElementById('graph-host');
    return { node: [node.x, node.y, node.z, node.fx === node.x], point: view.selectedScreenPoint(), host: [host.clientWidth, host.clientHeight] };
  });
  const [first, last] = [samples[0], samples.at(-1)];
  for (const [index, axis] of ['x', 'y', 'z'].entries()) {
    assert.ok(Math.abs(last.target[axis] - revealed.node[index]) < 1e-6, `target.${axis}`);
    const offset = (sample) => sample.camera[axis] - sample.target[axis];
    assert.ok(Math.abs(offset(last) - offset(first)) < 1e-6, `the camera kept its offset on ${axis}`);
  }
  assert.ok(revealed.node[3], 'the node is pinned');
  assert.ok(Math.abs(revealed.point.x - revealed.host[0] / 2) < 0.5 && Math.abs(revealed.point.y - revealed.host[1] / 2) < 0.5);

  const released = await engine.evaluate(() => {
    const { view } = engineTest;
    const disposed = new Set();
    for (const [id, object] of view.state.graph3dMeshes) {
      const dispose = object.material.dispose.bind(object.material);
      object.material.dispose = () => {
        disposed.add(id);
        dispose();
      };
    }
    view.state.typeFilter = 'all';
    view.setViewMode('2d');
    const kept = view.state.graph.nodes.filter((node) => view.state.graph3dPositions.has(node.id)).length;
    return { disposed: disposed.size, meshes: view.state.graph3dMeshes.size, labels: view.state.graph3dLabels.size, kept };
  });
  assert.deepEqual(released, { disposed: 5, meshes: 0, labels: 0, kept: 5 });
});

test('leaving 3D empties the scene at once; the 2D groups, out of sight and reach in 3D, come back unwritten', { skip, timeout: 60_000 }, async () => {
  const graph = visualsGraph();
  graph.layout.positions2d = graph.nodes.map((node, i) => ({ id: node.id, x: i * 140, y: (i % 2) * 90 }));
  const inThreeD = await engine.evaluate((graph) => {
    engineTest.load(graph);
    globalThis.groups2d = [...document.querySelectorAll('#graph-viewport > g')];
    const node = document.querySelector('#graph-viewport > .graph-node[data-id="gale"]');
    const box = node.getBoundingClientRect();
    engineTest.view.setViewMode('3d');
    node.focus();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return { mode: engineTest.view.state.viewMode, focused: document.activeElement === node, hit: Boolean(hit?.closest('#graph-svg')) };
  }, graph);
  assert.deepEqual(inThreeD, { mode: '3d', focused: false, hit: false });
  await engine.waitForFunction(() => engineTest.view.state.graph3dMeshes.size === 5);
  const back = await engine.evaluate(async () => {
    const { view } = engineTest;
    const objects = view.state.graph3dNodes.map((node) => node.__threeObj);
    const group = objects[0].parent;
    const held = group.children.length;
    const writes = [];
    const watch = new MutationObserver((records) => writes.push(...records.map((record) => `${record.target.id || record.target.getAttribute('data-id')} ${record.attributeName ?? record.type}`)));
    watch.observe(document.getElementById('graph-viewport'), { attributes: true, childList: true, subtree: true });
    view.setViewMode('2d');
    await new Promise((resolve) => requestAnimationFrame(resolve));
    watch.disconnect();
    const groups = [...document.querySelectorAll('#graph-viewport > g')];
    return {
      held,
      left: objects.filter((object) => object.parent !== null).length + group.children.length,
      same: groups.length === groups2d.length && groups.every((each, i) => each === groups2d[i]),
      writes,
    };
  });
  assert.ok(back.held >= 7, `the scene held ${back.held} objects`);
  assert.deepEqual({ ...back, held: undefined }, { held: undefined, left: 0, same: true, writes: [] });
  assert.deepEqual(problems, []);
});

test('switching to 3D and back twenty times draws on one WebGL context and leaves no objects, canvas or frame loop behind', { skip, timeout: 120_000 }, async () => {
  await engine.evaluate(() => {
    globalThis.madeContexts = new Set();
    globalThis.plainGetContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      const context = plainGetContext.call(this, kind, ...rest);
      if (/webgl/i.test(kind) && context) madeContexts.add(context);
      return context;
    };
    engineTest.load(engineTest.example());
  });
  try {
    const left = [];
    for (let round = 0; round < 20; round += 1) {
      await engine.evaluate(() => engineTest.view.setViewMode('3d'));
      await engine.waitForFunction(() => engineTest.view.state.graph3dMeshes.size === engineTest.view.state.graph.nodes.length);
      left.push(
        await engine.evaluate(async () => {
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const { view } = engineTest;
          const scene = view.state.graph3d;
          const renderer = scene.renderer();
          const canvases = document.querySelectorAll('canvas').length;
          view.setViewMode('2d');
          // What the scene made in the context: freed while the renderer could still free it.
          const { geometries, textures } = renderer.info.memory;
          return { canvases, programs: renderer.info.programs.length, geometries, textures, after: document.querySelectorAll('canvas').length };
        }),
      );
    }
    for (const [round, found] of left.entries()) {
      assert.deepEqual(found, { canvases: 1, programs: 0, geometries: 0, textures: 0, after: 0 }, `switch ${round + 1}`);
    }
    assert.ok((await engine.evaluate(() => madeContexts.size)) <= 1, 'one WebGL context serves every scene');
    // Nothing asks for animation frames once the scene is gone.
    const frames = await engine.evaluate(async () => {
      let asked = 0;
      const request = globalThis.requestAnimationFrame;
      globalThis.requestAnimationFrame = (callback) => {
        asked += 1;
        return request(callback);
      };
      await new Promise((resolve) => setTimeout(resolve, 500));
      globalThis.requestAnimationFrame = request;
      return asked;
    });
    assert.equal(frames, 0, 'no frame loop is left');
  } finally {
    await engine.evaluate(() => {
      HTMLCanvasElement.prototype.getContext = plainGetContext;
    });
  }
  assert.deepEqual(problems, []);
});

test('the 3D scene stops drawing once nothing moves, and draws again on input, a selection, a camera motion and a restored WebGL context', { skip, timeout: 90_000 }, async () => {
  await engine.evaluate(() => {
    engineTest.load(engineTest.example());
    engineTest.view.setViewMode('3d');
    const renderer = engineTest.view.state.graph3d.renderer();
    const render = renderer.render.bind(renderer);
    globalThis.sceneFrames = 0;
    renderer.render = (...args) => {
      globalThis.sceneFrames += 1;
      return render(...args);
    };
  });
  // The layout cools for the library's 15 s, then the scene settles.
  await engine.waitForFunction(() => engineTest.view.state.graph3dFrame.resting, null, { timeout: 30_000, polling: 250 });
  const framesOver = async (act, ms = 1000) => {
    const before = await engine.evaluate(() => globalThis.sceneFrames);
    await act();
    await engine.waitForTimeout(ms);
    return (await engine.evaluate(() => globalThis.sceneFrames)) - before;
  };
  assert.equal(await framesOver(async () => {}), 0, 'a scene at rest draws no frame');

  const canvas = await engine.locator('#graph-3d canvas').boundingBox();
  const centre = { x: canvas.x + canvas.width / 2, y: canvas.y + canvas.height / 2 };
  const poseBefore = await engine.evaluate(() => engineTest.view.captureNavigationView().camera);
  const wheeled = await framesOver(async () => {
    await engine.mouse.move(centre.x, centre.y);
    await engine.mouse.wheel(0, -200);
  }, 300);
  assert.ok(wheeled >= 3, `the wheel drew ${wheeled} frames`);
  assert.notDeepEqual(await engine.evaluate(() => engineTest.view.captureNavigationView().camera), poseBefore, 'the wheel zoomed');

  await engine.waitForFunction(() => engineTest.view.state.graph3dFrame.resting, null, { timeout: 5000 });
  const selected = await framesOver(() => engine.evaluate(() => engineTest.view.setSelection('node', engineTest.view.state.graph.nodes[3].id)), 300);
  assert.ok(selected >= 3, `the selection drew ${selected} frames`);

  await engine.waitForFunction(() => engineTest.view.state.graph3dFrame.resting, null, { timeout: 5000 });
  const returned = await framesOver(() => engine.evaluate(() => engineTest.view.restoreNavigationView({ ...engineTest.view.captureNavigationView(), camera: { x: 0, y: 0, z: 600 } })), 300);
  assert.ok(returned >= 1, `a camera placement drew ${returned} frames`);
  await engine.waitForFunction(() => engineTest.view.state.graph3dFrame.resting, null, { timeout: 5000 });
  assert.equal(await framesOver(async () => {}), 0, 'at rest again');

  // The WebGL context lost and given back while the scene rests: the blank canvas draws again.
  await engine.evaluate(async () => {
    const renderer = engineTest.view.state.graph3d.renderer();
    const extension = renderer.getContext().getExtension('WEBGL_lose_context');
    const after = (type, act) =>
      new Promise((resolve) => {
        renderer.domElement.addEventListener(type, resolve, { once: true });
        act();
      });
    await after('webglcontextlost', () => extension.loseContext());
    globalThis.restoreContext = () => after('webglcontextrestored', () => extension.restoreContext());
  });
  assert.equal(await engine.evaluate(() => engineTest.view.state.graph3dFrame.resting), true, 'the lost context leaves the scene at rest');
  const restored = await framesOver(() => engine.evaluate(() => globalThis.restoreContext()), 300);
  assert.ok(restored >= 1, `the restored context drew ${restored} frames`);
  const colours = await engine.evaluate(() => engineTest.example().nodeTypes.map((type) => type.color));
  const canvasBox = await engine.locator('#graph-3d canvas').boundingBox();
  const box = { x: Math.round(canvasBox.x), y: Math.round(canvasBox.y), width: Math.round(canvasBox.width), height: Math.round(canvasBox.height) };
  const counts = await hueCounts(engine, await engine.screenshot(), colours, box);
  assert.ok(counts.reduce((sum, count) => sum + count, 0) > 200, `the nodes are drawn again (${counts} pixels)`);
  await engine.evaluate(() => engineTest.view.setViewMode('2d'));
  assert.deepEqual(problems, []);
});

test('an empty graph switches to 3D without a scene and without an error', { skip, timeout: 30_000 }, async () => {
  const result = await engine.evaluate(() => {
    const { view } = engineTest;
    engineTest.load({ nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] });
    view.setViewMode('3d');
    const entered = { mode: view.state.viewMode, scene: view.state.graph3d, calls: engineTest.calls.splice(0) };
    view.setViewMode('2d');
    return entered;
  });
  assert.deepEqual([result.mode, result.scene], ['3d', null]);
  assert.ok(result.calls.includes('onChanged'));
  assert.deepEqual(problems, []);
});

test('without WebGL the view stays in 2D and says so', { skip, timeout: 60_000 }, async () => {
  const tab = await newPage(browser);
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  await tab.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/i.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  });
  await tab.goto(engineHost.url('/'));
  await tab.waitForFunction(() => typeof globalThis.engineTest?.view === 'object');
  await tab.evaluate(() => engineTest.load(engineTest.example()));
  await tab.click('[data-action="view-3d"]');
  const after = await tab.evaluate(() => ({
    mode: engineTest.view.state.viewMode,
    scene: engineTest.view.state.graph3d,
    toast: document.getElementById('toast').textContent,
    error: document.getElementById('toast').classList.contains('error'),
    svgHidden: document.getElementById('graph-svg').hasAttribute('hidden'),
    sceneHidden: document.getElementById('graph-3d').hasAttribute('hidden'),
    sceneContent: document.getElementById('graph-3d').childElementCount,
    nodes: document.querySelectorAll('#graph-viewport > .graph-node').length,
  }));
  assert.deepEqual(after, {
    mode: '2d', scene: null, toast: startMessage, error: true, svgHidden: false, sceneHidden: true, sceneContent: 0, nodes: 24,
  });
  assert.deepEqual(errors, []);
  await tab.close();
});
