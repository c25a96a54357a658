// The 2D view writes in proportion to what changed, in the real studio markup and style sheet with
// the engine page of view-engine.test.mjs: a drawing whose every node is pinned is written once
// and then left alone, a node drag rewrites only that node and its links, a selection or an
// unchanged viewport rewrites nothing else, thousands of opacity changes do not start thousands
// of fades, and hidden link labels are not laid out. Every write is seen by a mutation observer
// over the picture, counted per element. A gesture on the picture drops a stray caret, which the
// browser would otherwise place anew on every frame.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openTestPage, skip } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

let page;
let tab;
let problems = [];

before(async () => {
  if (skip) return;
  page = await openTestPage(join(here, 'engine-page.mjs'), 'view2d-writes', { viewport: { width: 1280, height: 800 }, consoleErrors: true });
  ({ tab, problems } = page);
  assert.equal(await tab.evaluate(() => typeof globalThis.engineTest?.view), 'object', problems.join('\n'));
  // Every attribute write in the picture, as "element name" entries (a node or link group's id,
  // or the id of the group that holds the element, then the element's tag and class).
  await tab.evaluate(() => {
    globalThis.writes = [];
    const name = (element) => {
      const group = element.closest('[data-id]');
      if (!group) return element.id;
      const part = group === element ? '' : ` ${element.tagName}${element.getAttribute('class') ? `.${element.getAttribute('class')}` : ''}`;
      return `${group.getAttribute('data-id')}${part}`;
    };
    new MutationObserver((records) => {
      for (const record of records) globalThis.writes.push(`${name(record.target)} ${record.attributeName}`);
    }).observe(document.getElementById('graph-svg'), { attributes: true, subtree: true });
  });
});

after(() => page?.close());

/** Waits `count` animation frames, so that any running simulation has ticked and drawn. */
const frames = (count) =>
  tab.evaluate(
    (left) =>
      new Promise((resolve) => {
        const step = () => (left-- > 0 ? requestAnimationFrame(step) : resolve());
        requestAnimationFrame(step);
      }),
    count,
  );
const takeWrites = async () => {
  await frames(2);
  return tab.evaluate(() => globalThis.writes.splice(0));
};
const centreOf = async (selector) => {
  const box = await tab.locator(selector).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

const node = (id, typeId = 'person') => ({ id, typeId, label: `Node ${id}`, notes: '', properties: {}, attachmentIds: [] });
const link = (id, sourceId, targetId, typeId = 'knows') => ({ id, sourceId, targetId, typeId, status: '', notes: '', attachmentIds: [] });

/**
 * A document of `count` nodes in a row, each linked to the next, every node at a stored position
 * unless its id is in `free`; `ring` ties the last node back to the first.
 */
function rowGraph(count, { free = [], ring = false } = {}) {
  const nodes = Array.from({ length: count }, (_, i) => node(`n${i}`, i % 2 ? 'place' : 'person'));
  const edges = nodes.slice(1).map((next, i) => link(`e${i}`, nodes[i].id, next.id, i % 2 ? 'near' : 'knows'));
  if (ring) edges.push(link('back', nodes.at(-1).id, nodes[0].id));
  return {
    schemaVersion: 1,
    graph: { id: 'row', title: 'Row' },
    nodeTypes: [
      { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
      { id: 'place', label: 'Place', color: '#91bc9c', shape: 'square' },
    ],
    edgeTypes: [
      { id: 'knows', label: 'knows', color: '#ed8679', directed: true },
      { id: 'near', label: 'near', color: '#81b4d3', directed: false },
    ],
    nodes,
    edges,
    attachments: [],
    layout: {
      mode: '2d',
      positions2d: nodes.filter((each) => !free.includes(each.id)).map((each, i) => ({ id: each.id, x: i * 130, y: (i % 3) * 90 })),
      positions3d: [],
    },
  };
}

test('a drawing whose every node is pinned is written once; a free node still settles live', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  await takeWrites();
  await frames(8);
  assert.deepEqual(await takeWrites(), [], 'nothing is written after the drawing');

  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6, { free: ['n5'] }));
  await takeWrites();
  await frames(8);
  const moving = await takeWrites();
  // The free node moves and its link follows; the pinned nodes are not written again.
  assert.ok(moving.includes('n5 transform'), moving.join('\n'));
  assert.ok(moving.includes('e4 line.line x2'), moving.join('\n'));
  assert.deepEqual(moving.filter((write) => /^n[0-4] /.test(write)), []);
  await tab.evaluate(() => engineTest.view.state.simulation.stop());
  assert.deepEqual(problems, []);
});

test('a render of the same drawing keeps its groups and writes only what moved; a changed label builds anew', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  await tab.evaluate(() => (globalThis.drawn = [...document.querySelectorAll('#graph-viewport > g')]));
  const render = async (change) => {
    await takeWrites();
    const kept = await tab.evaluate((change) => {
      const { view } = engineTest;
      if (change === 'move') view.state.positions = new Map([...view.state.positions].map(([id, at]) => [id, id === 'n2' ? { x: at.x, y: at.y + 50 } : at]));
      if (change === 'label') view.state.graph.nodes[4].label = 'Renamed';
      view.renderGraph();
      const groups = [...document.querySelectorAll('#graph-viewport > g')];
      return groups.length === drawn.length && groups.every((group, i) => group === drawn[i]);
    }, change);
    return { kept, writes: [...new Set((await takeWrites()).map((write) => write.split(' ')[0]))].sort() };
  };
  assert.deepEqual(await render('none'), { kept: true, writes: [] });
  // The fit follows the moved node.
  assert.deepEqual(await render('move'), { kept: true, writes: ['e1', 'e2', 'graph-viewport', 'n2'] });
  assert.equal(await tab.evaluate(() => engineTest.view.state.positions.get('n2').y), 230);
  assert.equal(await tab.evaluate(() => document.querySelector('[data-id="n2"]').getAttribute('transform')), 'translate(260 230)');
  const renamed = await render('label');
  assert.equal(renamed.kept, false);
  assert.equal(await tab.evaluate(() => document.querySelector('[data-id="n4"] text').textContent), 'Renamed');
  assert.deepEqual(problems, []);
});

test('dragging a node writes that node and its links only', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  const start = await centreOf('.graph-node[data-id="n2"] circle.halo');
  await takeWrites();
  await tab.mouse.move(start.x, start.y);
  await tab.mouse.down();
  await tab.mouse.move(start.x + 30, start.y + 40, { steps: 4 });
  const writes = await takeWrites();
  await tab.mouse.up();
  assert.deepEqual([...new Set(writes.map((write) => write.split(' ')[0]))].sort(), ['e1', 'e2', 'n2']);
  // Of each link's lines only the end at the dragged node is written.
  const lineEnds = new Set(writes.filter((write) => / line\./.test(write)).map((write) => write.replace(/ line\.\S+/, '')));
  assert.deepEqual([...lineEnds].sort(), ['e1 x2', 'e1 y2', 'e2 x1', 'e2 y1']);
  // The links were drawn to the node's new place.
  const ends = await tab.evaluate(() => {
    const at = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(document.querySelector('[data-id="n2"]').getAttribute('transform'));
    const line = (id, end) => ['x', 'y'].map((axis) => Number(document.querySelector(`[data-id="${id}"] .line`).getAttribute(`${axis}${end}`)));
    return { node: [Number(at[1]), Number(at[2])], into: line('e1', 2), out: line('e2', 1) };
  });
  assert.deepEqual(ends.into, ends.node);
  assert.deepEqual(ends.out, ends.node);
});

test('a draw given one node (a drag) writes that node and its links only; the next full draw catches up', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  await takeWrites();
  const move = (ids, only) =>
    tab.evaluate(
      ({ ids, only }) => {
        const { state } = engineTest.view;
        for (const node of state.simNodes) if (ids.includes(node.id)) node.x += 25;
        state.draw2DPositions(only === null ? null : state.simNodes.find((node) => node.id === only));
      },
      { ids, only },
    );
  await move(['n2', 'n4'], 'n2');
  assert.deepEqual(new Set((await takeWrites()).map((write) => write.split(' ')[0])), new Set(['n2', 'e1', 'e2']));
  await move([], null);
  assert.deepEqual(new Set((await takeWrites()).map((write) => write.split(' ')[0])), new Set(['n4', 'e3', 'e4']));
  const stored = await tab.evaluate(() => ['n2', 'n4'].map((id) => engineTest.view.state.positions.get(id).x));
  assert.deepEqual(stored, [2 * 130 + 25, 4 * 130 + 25]);
});

test('a selection writes only the groups whose highlight changed; an unchanged viewport is not rewritten', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  await tab.evaluate(() => engineTest.view.setSelection('node', 'n1', { focus: false }));
  await takeWrites();
  await tab.evaluate(() => engineTest.view.setSelection('node', 'n3', { focus: false }));
  assert.deepEqual((await takeWrites()).sort(), ['n1 class', 'n3 class']);
  // Highlighting again with nothing changed writes nothing.
  await tab.evaluate(() => engineTest.view.highlightGraph());
  assert.deepEqual(await takeWrites(), []);
  await tab.evaluate(() => engineTest.view.applyViewport());
  assert.deepEqual(await takeWrites(), []);
  await tab.evaluate(() => {
    const { state } = engineTest.view;
    state.viewport = { ...state.viewport, x: state.viewport.x + 5 };
    engineTest.view.applyViewport();
  });
  assert.deepEqual(await takeWrites(), ['graph-viewport transform']);
  // What highlighting shows is what it showed before: the selected node alone is marked.
  assert.deepEqual(
    await tab.evaluate(() => [...document.querySelectorAll('.selected')].map((group) => group.getAttribute('data-id'))),
    ['n3'],
  );
});

test('many groups dimmed at once change without fading; a few still fade', { skip, timeout: 60_000 }, async () => {
  // 150 nodes and 150 links: a search that matches nothing dims all 300 groups.
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(150, { ring: true }));
  // Dims or brightens by a search and answers the opacity fades that this started, counted in the
  // same task, before any of them can have ended.
  const search = (text) =>
    tab.evaluate((value) => {
      engineTest.view.state.search = value;
      engineTest.view.highlightGraph();
      return document.getAnimations().filter((animation) => animation.transitionProperty === 'opacity').length;
    }, text);
  assert.equal(await search('no such node'), 0);
  assert.deepEqual(
    await tab.evaluate(() => [...new Set([...document.querySelectorAll('#graph-viewport > g')].map((group) => group.getAttribute('opacity')))].sort()),
    ['.12', '.16'],
  );
  // Nodes n7 and n70 to n79 and the nine links among n70 to n79 come back: twenty groups fade in.
  await frames(1);
  assert.equal(await search('node n7'), 20);
  assert.equal(await search(''), 0, 'all at once again');
});

test('hidden link labels are not laid out; the selected link shows its label; the picture selects no text', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(3));
  await tab.evaluate(() => engineTest.view.setSelection('edge', 'e1', { focus: false }));
  const labels = await tab.evaluate(() =>
    [...document.querySelectorAll('.edge-label')].map((label) => ({
      displayed: getComputedStyle(label).display !== 'none',
      width: Math.round(label.getBoundingClientRect().width) > 0,
    })),
  );
  assert.deepEqual(labels, [{ displayed: false, width: false }, { displayed: true, width: true }]);
  assert.equal(await tab.evaluate(() => getComputedStyle(document.getElementById('graph-svg')).userSelect), 'none');
});

test('a change in the toolbar does not lay the picture out at another size', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  await frames(1);
  // The trace's layout invalidations name every element laid out again and why; the picture's
  // root must not be resized (which lays out every text in it) while the toolbar changes.
  const cdp = await tab.context().newCDPSession(tab);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  await cdp.send('Tracing.start', {
    categories: 'devtools.timeline,disabled-by-default-devtools.timeline.invalidationTracking',
    transferMode: 'ReportEvents',
  });
  await tab.evaluate(() => {
    const save = document.querySelector('[data-action="save-graph"]');
    save.textContent = 'Save changes';
    return document.body.offsetHeight;
  });
  const finished = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  await finished;
  await cdp.detach();
  const layouts = events.filter((event) => event.name === 'Layout');
  assert.ok(layouts.length > 0, 'the toolbar change was laid out');
  const resized = events
    .filter((event) => event.name === 'LayoutInvalidationTracking')
    .map((event) => `${event.args.data.nodeName}: ${event.args.data.reason}`)
    .filter((entry) => entry.includes('graph-svg'));
  assert.deepEqual(resized, []);
});

test('a pan, a wheel step or a drag drops a caret left outside a text field; a text field keeps its own', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((graph) => engineTest.load(graph), rowGraph(6));
  const background = await tab.evaluate(() => {
    const box = document.getElementById('graph-host').getBoundingClientRect();
    for (let y = box.top + 20; y < box.bottom; y += 10) {
      for (let x = box.left + 20; x < box.right; x += 10) {
        if (document.elementFromPoint(x, y)?.classList.contains('graph-background')) return { x, y };
      }
    }
    return null;
  });
  assert.ok(background, 'a background point on the canvas');
  // A click on text leaves a caret there; this one is left in a dialog that has since closed.
  const strayCaret = () =>
    tab.evaluate(() => {
      document.activeElement?.blur();
      const text = document.querySelector('#export-status').firstChild;
      getSelection().collapse(text, 1);
      return getSelection().type;
    });
  const caret = () => tab.evaluate(() => ({ type: getSelection().type, focused: document.activeElement.id }));
  const pointerGesture = async (from) => {
    await tab.mouse.move(from.x, from.y);
    await tab.mouse.down();
    await tab.mouse.move(from.x + 20, from.y + 10, { steps: 3 });
    await tab.mouse.up();
  };
  const gestures = [
    ['pan', () => pointerGesture(background)],
    ['wheel', async () => {
      await tab.mouse.move(background.x, background.y);
      await tab.mouse.wheel(0, -100);
      await frames(1);
    }],
    ['drag', async () => pointerGesture(await centreOf('.graph-node[data-id="n2"] circle.halo'))],
  ];
  for (const [name, gesture] of gestures) {
    assert.equal(await strayCaret(), 'Caret');
    await gesture();
    assert.deepEqual(await caret(), { type: 'None', focused: '' }, name);
  }
  // Dragging a node leaves the focus where it was: a search being typed keeps its caret.
  await tab.focus('#search');
  await tab.keyboard.type('no');
  await pointerGesture(await centreOf('.graph-node[data-id="n3"] circle.halo'));
  assert.deepEqual(await caret(), { type: 'Caret', focused: 'search' });
  assert.equal(await tab.evaluate(() => document.getElementById('search').selectionStart), 2);
  await tab.evaluate(() => {
    document.getElementById('search').value = '';
    document.activeElement.blur();
  });
  assert.deepEqual(problems, []);
});
