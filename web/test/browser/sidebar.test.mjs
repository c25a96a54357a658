// The node sidebar's renderer in Chromium, inside the real studio markup: through a sequence of
// selections, searches, filters, edits, reorderings, the reveal timeline and an emptied document,
// the lists always read exactly as one full pass over the state draws them; a selection alone
// keeps every row element and only moves the active mark, and unchanged filter lists stay.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { openTestPage, skip } from './harness.mjs';

let page;
let tab;
let problems = [];

before(async () => {
  if (skip) return;
  page = await openTestPage(fileURLToPath(new URL('./sidebar-page.mjs', import.meta.url)), 'sidebar');
  ({ tab, problems } = page);
  assert.equal(await tab.evaluate(() => typeof globalThis.sidebarTest?.step), 'function');
});

after(() => page?.close());

const step = (change) => tab.evaluate((body) => globalThis.sidebarTest.step(body), change);

const graph = {
  nodeTypes: [
    { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
    { id: 'place', label: 'Place <b>', color: '#91bc9c', shape: 'square', visual: { kind: 'icon', name: 'map-pin' } },
  ],
  edgeTypes: [{ id: 'knows', label: 'knows', color: '#c0c0c0', directed: false }],
  nodes: ['Ada Marrow', 'Harbour', 'Talvo Renn', 'Reef & Lamp', 'Idra Vell'].map((label, i) => ({
    id: `n${i}`,
    typeId: i % 2 ? 'place' : 'person',
    label,
    notes: i === 2 ? 'seen at the harbour' : '',
    properties: {},
    attachmentIds: [],
  })),
  edges: [{ id: 'e0', sourceId: 'n0', targetId: 'n2', typeId: 'knows', status: '', notes: '', attachmentIds: [] }],
  attachments: [],
};

test('the lists read as one full pass draws them after every kind of change', { skip, timeout: 30_000 }, async () => {
  const changes = [
    ['a document', `state.graph = ${JSON.stringify(graph)};`],
    ['a selection', "state.selection = { kind: 'node', id: 'n1' };"],
    ['another selection', "state.selection = { kind: 'node', id: 'n3' };"],
    ['a link selected', "state.selection = { kind: 'edge', id: 'e0' };"],
    ['a search', "state.selection = { kind: 'node', id: 'n2' }; state.search = 'harbour';"],
    ['a search matching nothing', "state.search = 'zzz';"],
    ['the search cleared', "state.search = '';"],
    ['a type filter', "state.typeFilter = 'place';"],
    ['a link filter', "state.typeFilter = 'all'; state.linkTypeFilter = 'knows';"],
    ['a label edit', "state.graph.nodes[2].label = 'Talvo <Renn>';"],
    ['a type colour edit', "state.graph.nodeTypes[0].color = '#123456';"],
    ['a node appearance', "state.graph.nodes[4].appearance = { visual: { kind: 'icon', name: 'user' }, color: '#aa0000' };"],
    ['nodes reordered', 'state.graph.nodes.reverse();'],
    ['a node removed', "state.graph.nodes = state.graph.nodes.filter((node) => node.id !== 'n2');"],
    ['a node added', "state.graph.nodes.splice(1, 0, { id: 'n9', typeId: 'person', label: 'New', notes: '', properties: {}, attachmentIds: [] });"],
    ['the timeline', "state.graph.nodes[0].revealAt = 60; state.timelineActive = true; state.timelinePosition = 20;"],
    ['presenting', 'state.presentationMode = true;'],
    ['the timeline closed', 'state.presentationMode = false; state.timelineActive = false;'],
    ['the selected node removed', "state.graph.nodes = state.graph.nodes.filter((node) => node.id !== 'n9'); state.selection = { kind: 'node', id: 'n9' };"],
    ['an empty document', "state.graph = { nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] }; state.selection = null;"],
    ['nodes again', `state.graph = ${JSON.stringify(graph)}; state.selection = { kind: 'node', id: 'n0' };`],
  ];
  let highlights = 0;
  for (const [what, change] of changes) {
    const shown = await step(change);
    assert.equal(shown.list, shown.expectedList, `node list after ${what}`);
    assert.equal(shown.types, shown.expectedTypes, `node-type filters after ${what}`);
    assert.equal(shown.links, shown.expectedLinks, `link-type filters after ${what}`);
    assert.equal(shown.highlights, highlights + 1, `one highlight after ${what}`);
    highlights = shown.highlights;
  }
  assert.deepEqual(problems, []);
});

test('a selection keeps every row and the filter lists, moving only the active mark', { skip, timeout: 30_000 }, async () => {
  await step(`state.graph = ${JSON.stringify(graph)}; state.selection = null; state.search = ''; state.typeFilter = 'all'; state.linkTypeFilter = 'all';`);
  await tab.evaluate(() => {
    globalThis.sidebarTest.tagRows();
    globalThis.sidebarTest.tagFilters();
  });
  for (const id of ['n1', 'n4']) {
    const shown = await step(`state.selection = { kind: 'node', id: '${id}' };`);
    assert.equal(shown.list, shown.expectedList);
    assert.deepEqual(await tab.evaluate(() => globalThis.sidebarTest.taggedRows()), ['n0', 'n1', 'n2', 'n3', 'n4']);
    assert.deepEqual(await tab.evaluate(() => globalThis.sidebarTest.filtersTagged()), [true, true]);
  }
  // A label edit rebuilds that row alone; a search keeps the rows it still shows.
  await step("state.graph.nodes[3].label = 'Reef';");
  assert.deepEqual(await tab.evaluate(() => globalThis.sidebarTest.taggedRows()), ['n0', 'n1', 'n2', 'n4']);
  await step("state.search = 'a';");
  const kept = await tab.evaluate(() => globalThis.sidebarTest.taggedRows());
  assert.deepEqual(kept, ['n0', 'n1', 'n2', 'n4'].filter((id) => kept.includes(id)));
  assert.ok(kept.length >= 3, `kept ${kept}`);
});
