// The editors' pure pieces: link checks, the delete question and node removal, notes with
// property lines, moving list items, and the arithmetic of movable dialogs and edge scrolling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkedLink } from '../studio/editors/link-editor.js';
import { deleteQuestion, removeNode } from '../studio/editors/delete-selection.js';
import { connectionsHtml } from '../studio/editors/detail-dialog.js';
import { notesWithDetails } from '../shared/view/notes.js';
import { makeSortable, moveArrayItem, edgeScrollSpeed } from '../studio/dialogs/sortable.js';
import { clampPlace, clampSize } from '../studio/dialogs/movable.js';
import { drawingInputs } from '../studio/drawing-inputs.js';

const document = () => ({
  nodes: [{ id: 'a', label: 'Ada' }, { id: 'b', label: 'Bo' }, { id: 'c', label: 'Cy' }],
  edges: [
    { id: 'ab', sourceId: 'a', targetId: 'b', typeId: 'knows' },
    { id: 'ca', sourceId: 'c', targetId: 'a', typeId: 'knows' },
    { id: 'bc', sourceId: 'b', targetId: 'c', typeId: 'gone' },
  ],
  edgeTypes: [{ id: 'knows', label: 'knows <x>' }],
  layout: { mode: '2d', positions2d: [{ id: 'a', x: 1, y: 2 }, { id: 'b', x: 3, y: 4 }], positions3d: [{ id: 'a', x: 1, y: 2, z: 3 }] },
});

test('a link needs two different nodes and a relationship type', () => {
  const values = (overrides) => ({ sourceId: 'a', targetId: 'b', typeId: 'knows', status: ' alleged ', notes: ' n ', ...overrides });
  const cases = [
    [{ sourceId: 'zz' }, 'Choose two nodes.'],
    [{ targetId: '' }, 'Choose two nodes.'],
    [{ targetId: 'a' }, 'Choose two different nodes.'],
    [{ typeId: '' }, 'Choose a relationship type.'],
    [{ typeId: 'toString' }, 'Choose a relationship type.'],
  ];
  for (const [overrides, message] of cases) assert.throws(() => checkedLink(document(), values(overrides)), { message });
  assert.deepEqual(checkedLink(document(), values({})), { sourceId: 'a', targetId: 'b', typeId: 'knows', status: 'alleged', notes: 'n' });
});

test('deleting a node names its links and removes them with its stored positions', () => {
  assert.equal(deleteQuestion('node', { label: 'Ada' }, 2), 'Delete Ada and its 2 links?');
  assert.equal(deleteQuestion('node', { label: 'Ada' }, 1), 'Delete Ada and its 1 link?');
  assert.equal(deleteQuestion('node', { label: 'Ada' }, 0), 'Delete Ada?');
  assert.equal(deleteQuestion('edge', {}, 0), 'Delete this relationship?');
  const state = { graph: document(), positions: new Map([['a', {}], ['b', {}]]), graph3dPositions: new Map([['a', {}]]) };
  removeNode(state, 'a');
  assert.deepEqual(state.graph.nodes.map((node) => node.id), ['b', 'c']);
  assert.deepEqual(state.graph.edges.map((edge) => edge.id), ['bc']);
  assert.deepEqual([...state.positions.keys(), ...state.graph3dPositions.keys()], ['b']);
  assert.deepEqual(state.graph.layout.positions2d, [{ id: 'b', x: 3, y: 4 }]);
  assert.deepEqual(state.graph.layout.positions3d, []);
});

test('a node lists its connections with the other end, escaped', () => {
  const markup = connectionsHtml(document(), document().nodes[0]);
  assert.match(markup, /CONNECTIONS · 2/);
  assert.match(markup, /data-select-edge="ab"><span class="related-text">knows &lt;x&gt; · Bo<\/span><small>/);
  assert.match(markup, /data-select-edge="ca"><span class="related-text">knows &lt;x&gt; · Cy/);
  const orphan = { ...document(), nodes: [{ id: 'b', label: 'Bo' }] };
  assert.match(connectionsHtml(orphan, orphan.nodes[0]), / · Missing node/);
});

test('notes are followed by the property lines that have a value', () => {
  assert.equal(notesWithDetails({ notes: 'Keeper.', properties: { role: 'keeper', blank: '  ' } }), 'Keeper.\n\nrole: keeper');
  assert.equal(notesWithDetails({ notes: '  ', properties: { a: '1', b: '2' } }), 'a: 1\nb: 2');
  assert.equal(notesWithDetails({ notes: '', properties: {} }), '');
});

test('moving list items ignores equal and out-of-range indexes', () => {
  const cases = [
    [[0, 2], ['b', 'c', 'a']],
    [[2, 0], ['c', 'a', 'b']],
    [[1, 1], ['a', 'b', 'c']],
    [[3, 0], ['a', 'b', 'c']],
    [[0, -1], ['a', 'b', 'c']],
  ];
  for (const [[from, to], expected] of cases) {
    const list = ['a', 'b', 'c'];
    moveArrayItem(list, from, to);
    assert.deepEqual(list, expected, `${from} -> ${to}`);
  }
});

test('dialogs stay 8 px inside the window and no smaller than 320 x 280', () => {
  assert.equal(clampPlace(2000, 400, 1280), 1280 - 400 - 8);
  assert.equal(clampPlace(-50, 400, 1280), 8);
  assert.equal(clampPlace(100, 2000, 1280), 8); // the lower bound wins when they cross
  assert.equal(clampSize(100, 320, 50, 1280), 320);
  assert.equal(clampSize(5000, 320, 50, 1280), 1280 - 50 - 8);
});

test('a drag near a list edge scrolls faster the deeper it is in the edge zone', () => {
  const cases = [
    [300, 0], // the middle of a 0..600 band
    [0, -600], // at the top edge: full speed up
    [24, -300], // half-way into the 48 px zone
    [576, 300],
    [-40, -600], // outside the band, within one zone: still full speed
    [-60, 0], // further away: nothing
  ];
  for (const [at, speed] of cases) assert.equal(edgeScrollSpeed(at, 0, 600), speed, String(at));
  assert.equal(edgeScrollSpeed(10, 0, 60), -600 * ((20 - 10) / 20)); // a third of a small band
});

// An event target that counts its listeners by type.
function listenerCounter(extra = {}) {
  const listeners = new Map();
  return {
    ...extra,
    addEventListener(type, listener) {
      listeners.set(type, (listeners.get(type) ?? new Set()).add(listener));
    },
    removeEventListener(type, listener) {
      listeners.get(type)?.delete(listener);
    },
    count: () => [...listeners.values()].reduce((sum, set) => sum + set.size, 0),
  };
}

test('a sortable list gives back every listener it added outside the list when released', () => {
  const window = listenerCounter();
  const page = listenerCounter({ defaultView: window });
  const dialog = listenerCounter();
  const list = listenerCounter({ ownerDocument: page, closest: (selector) => (selector === 'dialog' ? dialog : null), querySelectorAll: () => [] });
  const releases = [1, 2, 3].map(() => makeSortable(list, () => {}));
  assert.deepEqual([page.count(), window.count(), dialog.count()], [6, 3, 3]);
  for (const release of releases) release();
  assert.deepEqual([page.count(), window.count(), dialog.count()], [0, 0, 0]);
});

test('the drawing is rebuilt for every change it shows and kept for every other edit', () => {
  const base = () => ({
    viewMode: '2d',
    graph3dSpacing: 1,
    graph: {
      graph: { id: 'g', title: 'Harbour', description: '' },
      nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' }],
      edgeTypes: [{ id: 'knows', label: 'knows', color: '#c0c0c0', directed: false }],
      nodes: [
        { id: 'a', typeId: 'person', label: 'Ada', notes: '', properties: {}, attachmentIds: [] },
        { id: 'b', typeId: 'person', label: 'Bram', notes: '', properties: {}, attachmentIds: [] },
      ],
      edges: [{ id: 'e', sourceId: 'a', targetId: 'b', typeId: 'knows', status: '', notes: '', attachmentIds: [] }],
      attachments: [],
    },
  });
  const drawn = drawingInputs(base());
  const changes = [
    ['a title', false, (s) => (s.graph.graph.title = 'Inquest')],
    ['a description', false, (s) => (s.graph.graph.description = 'Notes')],
    ['node notes and properties', false, (s) => Object.assign(s.graph.nodes[0], { notes: 'seen', properties: { age: '40' } })],
    ['a link status', false, (s) => (s.graph.edges[0].status = 'alleged')],
    ['a reveal position', false, (s) => (s.graph.nodes[1].revealAt = 40)],
    ['a node label', true, (s) => (s.graph.nodes[0].label = 'Ada Marrow')],
    ['a node type', true, (s) => s.graph.nodes[0].typeId = 'place'],
    ['a node appearance', true, (s) => (s.graph.nodes[1].appearance = { size: 20 })],
    ['a type colour', true, (s) => (s.graph.nodeTypes[0].color = '#000000')],
    ['a link type direction', true, (s) => (s.graph.edgeTypes[0].directed = true)],
    ['a link end', true, (s) => (s.graph.edges[0].targetId = 'a')],
    ['a new node', true, (s) => s.graph.nodes.push({ id: 'c', typeId: 'person', label: 'Cora' })],
    ['nodes reordered', true, (s) => s.graph.nodes.reverse()],
    ['the view mode', true, (s) => (s.viewMode = '3d')],
    ['the 3D spacing', true, (s) => (s.graph3dSpacing = 1.4)],
    ['a label and id swapped', true, (s) => Object.assign(s.graph.nodes[0], { id: 'Ada', label: 'a' })],
  ];
  for (const [what, rebuilt, change] of changes) {
    const state = base();
    change(state);
    assert.equal(drawingInputs(state) !== drawn, rebuilt, what);
  }
});
