import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createDemoLoader,
  defaultNodeSize,
  migrateCaptions,
  newGraph,
  newId,
  resolveAppearance,
  schemaVersion,
  timelineDemo,
  touchGraph,
} from '../shared/model.js';
import { revealStops, validateGraph } from '../shared/validation.js';

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const isoWithMs = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

test('newId is the prefix, a hyphen and a version-4 UUID', () => {
  const id = newId('node');
  assert.equal(id.length, 'node-'.length + 36);
  assert.match(id.slice(5), uuid);
  assert.ok(id.startsWith('node-'));
  assert.match(newId(), /^id-/);
  assert.notEqual(newId('edge'), newId('edge'));
});

test('newId falls back on time and a base-36 tail without a UUID source', (t) => {
  const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: {}, configurable: true });
  t.after(() => Object.defineProperty(globalThis, 'crypto', original));
  const before = Date.now();
  const [, time, tail] = newId('asset').match(/^asset-(\d+)-([0-9a-z]+)$/);
  assert.ok(Number(time) >= before && Number(time) <= Date.now());
  assert.ok(tail.length > 0);
});

test('newGraph makes a valid document with the built-in types', () => {
  assert.equal(schemaVersion, 1);
  const document = newGraph();
  assert.deepEqual(validateGraph(document), []);
  assert.deepEqual(Object.keys(document), ['schemaVersion', 'graph', 'nodeTypes', 'edgeTypes', 'nodes', 'edges', 'attachments']);
  const { id, createdAt, updatedAt, ...header } = document.graph;
  assert.deepEqual(header, { title: 'Untitled graph', description: '' });
  assert.match(id, /^graph-/);
  assert.match(id.slice(6), uuid);
  assert.match(createdAt, isoWithMs);
  assert.equal(updatedAt, createdAt);
  assert.deepEqual(document.nodeTypes, [
    { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
    { id: 'event', label: 'Event', color: '#f2a967', shape: 'diamond' },
  ]);
  assert.deepEqual(document.edgeTypes, [
    { id: 'perpetrator', label: 'perpetrator in', color: '#ed8679', directed: true },
    { id: 'victim', label: 'victim in', color: '#81b4d3', directed: true },
  ]);
  assert.deepEqual([document.nodes, document.edges, document.attachments], [[], [], []]);
  assert.equal(newGraph('Harbour').graph.title, 'Harbour');
  assert.notEqual(newGraph().graph.id, document.graph.id);
});

test('touchGraph stamps the edit time and keeps the creation time', () => {
  const document = newGraph();
  document.graph.createdAt = document.graph.updatedAt = '2001-01-01T00:00:00.000Z';
  touchGraph(document);
  assert.match(document.graph.updatedAt, isoWithMs);
  assert.ok(document.graph.updatedAt > '2001-01-01T00:00:00.000Z');
  assert.equal(document.graph.createdAt, '2001-01-01T00:00:00.000Z');
});

test('resolveAppearance takes the node over its type over the defaults', () => {
  const icon = { kind: 'icon', name: 'anchor' };
  const type = { id: 't', color: '#111111', shape: 'diamond', size: 24, visual: icon };
  const plainType = { id: 'p', color: '#222222', shape: 'circle' };
  const rows = [
    [{}, plainType, { size: defaultNodeSize, shape: 'circle', color: '#222222' }],
    [{ appearance: { size: 20 } }, type, { size: 20, shape: 'diamond', color: '#111111', visual: icon }],
    [{ appearance: { size: null, shape: null, color: '#333333' } }, type, { size: 24, shape: 'diamond', color: '#333333', visual: icon }],
    // A shape visual on the node hides the type's icon.
    [{ appearance: { visual: { kind: 'shape' }, shape: 'square' } }, type, { size: 24, shape: 'square', color: '#111111', visual: { kind: 'shape' } }],
    [{ appearance: { visual: icon } }, plainType, { size: 15, shape: 'circle', color: '#222222', visual: icon }],
    [{ appearance: null }, { ...plainType, visual: null }, { size: 15, shape: 'circle', color: '#222222' }],
  ];
  for (const [node, nodeType, expected] of rows) assert.deepEqual(resolveAppearance(node, nodeType), expected);
  assert.ok(!('visual' in resolveAppearance({}, plainType)));
});

test('migrateCaptions moves legacy captions into the description', () => {
  const rows = [
    // description, caption -> description after (undefined: absent)
    ['A harbour view', '  A harbour view \n', 'A harbour view'],
    ['', 'Night shot', 'Night shot'],
    [undefined, 'Night shot', 'Night shot'],
    ['First', 'Second', 'First\n\nSecond'],
    [' First ', 'Second', ' First \n\nSecond'],
    ['  ', '\t', '  '],
    [undefined, '', undefined],
    [undefined, 7, undefined],
    ['Kept', null, 'Kept'],
  ];
  for (const [description, caption, expected] of rows) {
    const attachment = { id: 'x', caption };
    if (description !== undefined) attachment.description = description;
    const document = { attachments: [attachment] };
    assert.equal(migrateCaptions(document), true);
    assert.ok(!('caption' in attachment));
    assert.equal(attachment.description, expected, JSON.stringify([description, caption]));
  }

  const untouched = { attachments: [{ id: 'a', description: 'Only' }, { id: 'b' }] };
  const copy = structuredClone(untouched);
  assert.equal(migrateCaptions(untouched), false);
  assert.deepEqual(untouched, copy);
});

test('timelineDemo is a valid fictional sequence with its reveal points', () => {
  const document = timelineDemo(newGraph);
  assert.deepEqual(validateGraph(document), []);
  assert.equal(document.graph.title, 'Reveal timeline · fictional demo');
  assert.equal(
    document.graph.description,
    'A fictional sequence for exploring reveals. Edit any node or link to change when it appears.',
  );
  assert.deepEqual(document.nodeTypes.at(-1), { id: 'place', label: 'Place', color: '#91bc9c', shape: 'square' });
  assert.deepEqual(document.edgeTypes.at(-1), { id: 'travel', label: 'travels to', color: '#91bc9c', directed: true });
  assert.deepEqual(
    document.nodes.map((n) => [n.id, n.label, n.typeId, n.revealAt]),
    [
      ['subject', 'Subject', 'person', 0],
      ['state', 'Arizona', 'place', 20],
      ['crime', 'Fictional incident', 'event', 50],
      ['victim1', 'Victim 1', 'person', 75],
      ['victim2', 'Victim 2', 'person', 90],
    ],
  );
  for (const node of document.nodes) {
    assert.deepEqual([node.notes, node.properties, node.attachmentIds], ['Fictional demonstration only.', {}, []]);
  }
  assert.deepEqual(
    document.edges.map((e) => [e.id, e.sourceId, e.targetId, e.typeId, e.revealAt, e.status, e.notes, e.attachmentIds]),
    [
      ['travel', 'subject', 'state', 'travel', 30, 'illustrative', '', []],
      ['incident', 'subject', 'crime', 'perpetrator', 50, 'illustrative', '', []],
      ['victim1-link', 'victim1', 'crime', 'victim', 75, 'illustrative', '', []],
      ['victim2-link', 'victim2', 'crime', 'victim', 90, 'illustrative', '', []],
    ],
  );
  assert.deepEqual(document.timeline, {
    duration: 20,
    markers: [{ label: 'Arrival', at: 20 }, { label: 'Incident', at: 50 }, { label: 'Victims', at: 75 }],
  });
  assert.equal(document.layout.mode, '2d');
  assert.deepEqual(document.layout.positions2d, [
    { id: 'subject', x: -220, y: 0 },
    { id: 'state', x: 80, y: -150 },
    { id: 'crime', x: 80, y: 30 },
    { id: 'victim1', x: -30, y: 220 },
    { id: 'victim2', x: 250, y: 220 },
  ]);
  assert.deepEqual(document.layout.positions3d, [
    { id: 'subject', x: -220, y: 0, z: 0 },
    { id: 'state', x: 80, y: 150, z: 0 },
    { id: 'crime', x: 80, y: -30, z: 0 },
    { id: 'victim1', x: -30, y: -220, z: 0 },
    { id: 'victim2', x: 250, y: -220, z: 0 },
  ]);
  assert.deepEqual(revealStops(document), [0, 20, 30, 50, 75, 90, 100]);
});

test('the demo loader parses the example afresh and reuses one asset record per path', () => {
  const example = {
    schemaVersion: 1,
    graph: { id: 'orlanmere', title: 'Orlanmere', createdAt: 'old', updatedAt: 'old' },
    attachments: [
      { id: 'map', path: 'assets/map.png', mime: 'image/png' },
      { id: 'clip', path: 'assets/clip.mp3', mime: 'audio/mpeg' },
    ],
  };
  const element = { textContent: JSON.stringify(example) };
  const page = { getElementById: (id) => (id === 'demo-graph' ? element : null) };
  const made = [];
  const bridge = {
    demoAsset(attachment) {
      made.push(attachment.path);
      return Object.freeze({ native: true, builtin: true, path: attachment.path, type: attachment.mime });
    },
  };
  const loader = createDemoLoader(page, bridge);

  const first = loader.graph();
  first.graph.title = 'Edited';
  const second = loader.graph();
  assert.equal(second.graph.title, 'Orlanmere');
  assert.notEqual(first.graph.id, second.graph.id);
  assert.match(second.graph.id, /^graph-/);
  assert.match(second.graph.id.slice(6), uuid);
  assert.match(second.graph.createdAt, isoWithMs);
  assert.equal(second.graph.updatedAt, second.graph.createdAt);

  element.textContent = JSON.stringify({ ...example, graph: { id: 'x', title: 'Changed page' } });
  assert.equal(loader.graph().graph.title, 'Changed page');

  const assets = loader.assets(first);
  assert.deepEqual([...assets.keys()], ['assets/map.png', 'assets/clip.mp3']);
  assert.deepEqual(assets.get('assets/clip.mp3'), { native: true, builtin: true, path: 'assets/clip.mp3', type: 'audio/mpeg' });
  const again = loader.assets(second);
  assert.notEqual(again, assets);
  assert.equal(again.get('assets/map.png'), assets.get('assets/map.png'));
  assert.deepEqual(made, ['assets/map.png', 'assets/clip.mp3']);

  assert.equal(loader.assets(newGraph()).size, 0);
  second.attachments.push({ id: 'pdf', path: 'assets/report.pdf', mime: 'application/pdf' });
  assert.equal(loader.assets(second).size, 3);
  assert.deepEqual(made, ['assets/map.png', 'assets/clip.mp3', 'assets/report.pdf']);
});
