import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  graphErrorText,
  isAssetPath,
  isValidNavigationStep,
  revealPosition,
  revealStops,
  skipAutoAdvance,
  validateGraph,
} from '../shared/validation.js';

// A small document that uses every part of the format once, so each mutation below breaks one rule.
function fixture() {
  return {
    schemaVersion: 1,
    graph: { id: 'g1', title: 'Case file', description: '' },
    nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle', size: 20 }],
    edgeTypes: [{ id: 'knows', label: 'knows', color: '#ED8679', directed: true }],
    nodes: [
      { id: 'a', typeId: 'person', label: 'Ann', notes: '', properties: { role: 'witness' }, attachmentIds: ['pic'] },
      { id: 'b', typeId: 'person', label: 'Ben', notes: 'x', properties: {}, attachmentIds: [], revealAt: 40 },
    ],
    edges: [
      { id: 'ab', sourceId: 'a', targetId: 'b', typeId: 'knows', status: 'reported', notes: '', attachmentIds: ['talk'] },
    ],
    attachments: [
      { id: 'pic', path: 'assets/pic.png', name: 'pic.png', mime: 'image/png', source: 'own photo' },
      { id: 'talk', path: 'assets/talk.mp3', name: 'talk.mp3', mime: 'audio/mpeg', source: 'x', transcriptId: 'words' },
      { id: 'words', path: 'assets/talk.json', name: 'talk.json', mime: 'application/json', source: 'x' },
    ],
    layout: { mode: '2d', positions2d: [{ id: 'a', x: 1, y: 2 }], positions3d: [{ id: 'a', x: 1, y: 2, z: 3 }] },
    timeline: { duration: 30, markers: [{ label: 'Start', at: 0 }] },
    navigation: {
      steps: [{ kind: 'graph', autoAdvance: false }, { kind: 'node', id: 'a', attachmentId: 'pic' }, { kind: 'edge', id: 'ab' }],
    },
  };
}

function messagesAfter(mutate) {
  const document = fixture();
  mutate(document);
  return validateGraph(document);
}

test('the fixture and a schemaVersion written as 1.0 are valid', () => {
  assert.deepEqual(validateGraph(fixture()), []);
  assert.deepEqual(validateGraph(JSON.parse(JSON.stringify(fixture()).replace('"schemaVersion":1', '"schemaVersion":1.0'))), []);
});

test('values that are not a version-1 document give only the version message', () => {
  const only = ['Unsupported or missing graph schema version.'];
  for (const value of [null, undefined, 1, 'graph', [], [fixture()]]) assert.deepEqual(validateGraph(value), only);
  for (const version of ['1', 2, undefined, null]) {
    const broken = messagesAfter((d) => {
      d.schemaVersion = version;
      delete d.graph;
      d.nodes = 'none';
      d.edges.push({ id: 'ab' });
    });
    assert.deepEqual(broken, only, `schemaVersion ${JSON.stringify(version)}`);
  }
});

// Each row: what is broken, the mutation of the fixture, the full expected list.
const cases = [
  // Header and lists; the first stop hides the id problems.
  ['no graph and no edges', (d) => { delete d.graph; delete d.edges; d.nodes.push({ id: 'a' }, {}); },
    ['Graph needs an ID and title.', 'edges must be a list.']],
  ['blank title', (d) => { d.graph.title = ' \n'; }, ['Graph needs an ID and title.']],
  ['id that is not a string', (d) => { d.graph.id = 7; }, ['Graph needs an ID and title.']],
  ['blank graph id is accepted here', (d) => { d.graph.id = ''; }, []],
  ['graph that is not an object', (d) => { d.graph = 'Case'; }, ['Graph needs an ID and title.']],
  ['every list missing', (d) => { for (const k of ['nodeTypes', 'edgeTypes', 'nodes', 'edges', 'attachments']) d[k] = { length: 0 }; },
    ['nodeTypes must be a list.', 'edgeTypes must be a list.', 'nodes must be a list.', 'edges must be a list.', 'attachments must be a list.']],

  // Ids; the second stop hides every reference problem.
  ['duplicate and missing node ids', (d) => { d.nodes.push({ ...d.nodes[0] }, { typeId: 'ghost' }); d.edges[0].targetId = 'nobody'; },
    ['Nodes has a missing or duplicate ID.', 'Nodes has a missing or duplicate ID.']],
  ['bad ids in several collections, in collection order', (d) => {
    d.attachments.push(null);
    d.edges.push({ id: '  ' });
    d.nodeTypes.push({ id: 'person' });
    d.edgeTypes.push(0);
  }, ['Node types has a missing or duplicate ID.', 'Edge types has a missing or duplicate ID.', 'Edges has a missing or duplicate ID.',
    'Attachments has a missing or duplicate ID.']],
  ['the same id in two collections', (d) => { d.edges[0].id = 'a'; d.navigation.steps[2].id = 'a'; }, []],

  // Reveal and timeline.
  ['reveal positions out of range', (d) => { d.nodes[0].revealAt = 100.5; d.edges[0].revealAt = '50'; d.nodes[1].revealAt = 100; },
    ['Invalid reveal position: a.', 'Invalid reveal position: ab.']],
  ['timeline that is a list', (d) => { d.timeline = []; }, ['Invalid reveal timeline.']],
  ['timeline that is null', (d) => { d.timeline = null; }, ['Invalid reveal timeline.']],
  ['duration and markers', (d) => { d.timeline = { duration: 0.5, markers: [null, { label: '', at: 0 }] }; },
    ['Timeline duration must be between 1 and 3600 seconds.', 'Invalid timeline markers.']],
  ['duration 3601', (d) => { d.timeline.duration = 3601; }, ['Timeline duration must be between 1 and 3600 seconds.']],
  ['duration 3600 and an 80-unit label', (d) => { d.timeline.duration = 3600; d.timeline.markers.push({ label: 'x'.repeat(80), at: 100 }); }, []],
  ['duration 1', (d) => { d.timeline.duration = 1; }, []],
  ['marker label of 81 units', (d) => { d.timeline.markers.push({ label: 'x'.repeat(81), at: 100 }); }, ['Invalid timeline markers.']],
  ['marker label of 41 emoji (82 UTF-16 units)', (d) => { d.timeline.markers.push({ label: '😀'.repeat(41), at: 5 }); }, ['Invalid timeline markers.']],
  ['markers missing', (d) => { delete d.timeline.markers; }, ['Invalid timeline markers.']],

  // Presentation plan.
  ['steps that are not a list', (d) => { d.navigation = { steps: {} }; }, ['Ordered navigation needs a list of steps.']],
  ['navigation that is a list', (d) => { d.navigation = []; }, ['Ordered navigation needs a list of steps.']],
  ['two bad steps', (d) => { d.navigation.steps.push({ kind: 'node', id: 'a', autoAdvance: false }, { kind: 'edge', id: 'a' }); },
    ['Invalid ordered navigation step or missing target.', 'Invalid ordered navigation step or missing target.']],

  // Saved layout.
  ['layout mode', (d) => { d.layout.mode = '3D'; d.layout.positions2d = 'bad'; }, ['Invalid saved layout view mode.']],
  ['layout points', (d) => {
    d.layout.positions2d.push({ id: 'a', x: 0, y: 0 });
    d.layout.positions3d = [{ id: 'b', x: 0, y: Infinity, z: 0 }];
  }, ['Invalid saved layout coordinates: positions2d.', 'Invalid saved layout coordinates: positions3d.']],
  ['layout point of an unknown node and a missing list', (d) => { d.layout.positions2d = [{ id: 'zed', x: 0, y: 0 }]; delete d.layout.positions3d; },
    ['Invalid saved layout coordinates: positions2d.', 'Invalid saved layout coordinates: positions3d.']],
  ['one node in both lists', (d) => { d.layout.mode = '3d'; d.layout.positions2d.push({ id: 'b', x: -1, y: 0 }); }, []],

  // Types.
  ['no edge types', (d) => { d.edgeTypes = []; }, ['At least one node type and one edge type are required.', 'Invalid edge: ab.']],
  ['node type size 7', (d) => { d.nodeTypes[0].size = 7; }, ['Invalid node type: person.']],
  ['node type size 8.5', (d) => { d.nodeTypes[0].size = 8.5; }, ['Invalid node type: person.']],
  ['node type size 36 and an icon', (d) => { d.nodeTypes[0].size = 36; d.nodeTypes[0].visual = { kind: 'icon', name: 'alarm-clock' }; }, []],
  ['node type unknown icon', (d) => { d.nodeTypes[0].visual = { kind: 'icon', name: 'alarm-clocks' }; }, ['Invalid node type: person.']],
  ['node type short colour', (d) => { d.nodeTypes[0].color = '#fff'; }, ['Invalid node type: person.']],
  ['edge type directed as text', (d) => { d.edgeTypes[0].directed = 'yes'; }, ['Invalid edge type: knows.']],
  ['edge type without label', (d) => { delete d.edgeTypes[0].label; }, ['Invalid edge type: knows.']],

  // Nodes.
  ['node with missing type and missing attachment', (d) => { d.nodes[0].typeId = 'ghost'; d.nodes[0].attachmentIds.push('lost'); },
    ['Invalid node: a.', 'Node a refers to a missing attachment.']],
  ['node with all three problems', (d) => { d.nodes[1].label = ' '; d.nodes[1].appearance = { glow: true }; d.nodes[1].attachmentIds = null; },
    ['Invalid node: b.', 'Invalid appearance on node: b.', 'Node b refers to a missing attachment.']],
  ['blank property name', (d) => { d.nodes[0].properties[' '] = 'x'; }, ['Invalid details on node: a.']],
  ['property value that is not text', (d) => { d.nodes[0].properties.age = 41; }, ['Invalid details on node: a.']],
  ['details are not looked at on an invalid node', (d) => { d.nodes[0].notes = null; d.nodes[0].properties.age = 41; }, ['Invalid node: a.']],
  ['properties as a list', (d) => { d.nodes[0].properties = []; }, ['Invalid node: a.']],
  ['valid appearance', (d) => { d.nodes[0].appearance = { size: 8, shape: 'square', color: '#FFFFFF', visual: { kind: 'shape' } }; }, []],
  ['empty appearance', (d) => { d.nodes[0].appearance = {}; }, []],
  ...[null, [], { size: 37 }, { shape: 'hexagon' }, { color: 'red' }, { visual: { kind: 'shape', name: 'x' } }, { visual: null }].map(
    (appearance) => [`appearance ${JSON.stringify(appearance)}`, (d) => { d.nodes[0].appearance = appearance; }, ['Invalid appearance on node: a.']],
  ),

  // Edges.
  ['edge to a missing node', (d) => { d.edges[0].targetId = 'zed'; }, ['Invalid edge: ab.']],
  ['edge without status and with an unknown attachment', (d) => { delete d.edges[0].status; d.edges[0].attachmentIds = ['pic', 'x']; },
    ['Invalid edge: ab.', 'Edge ab refers to a missing attachment.']],

  // Attachments.
  ['paths differing only in case pass', (d) => { d.attachments.push({ id: 'pic2', path: 'assets/PIC.png', name: 'P', mime: 'image/png', source: '' }); }, []],
  ['the same path twice', (d) => { d.attachments.push({ id: 'pic2', path: 'assets/pic.png', name: 'P', mime: 'image/png', source: '' }); },
    ['Invalid attachment: pic2.']],
  ['path leaving assets', (d) => { d.attachments[0].path = 'assets/../graph.json'; }, ['Invalid attachment: pic.']],
  ['caption that is not text, description that is not text', (d) => { d.attachments[0].caption = 1; d.attachments[0].description = null; },
    ['Invalid attachment: pic.', 'Invalid attachment description: pic.']],
  ['transcript on a video', (d) => { d.attachments[1].mime = 'video/mp4'; }, ['Invalid transcript reference: talk.']],
  ['transcript with a charset', (d) => { d.attachments[2].mime = 'application/json; charset=utf-8'; }, ['Invalid transcript reference: talk.']],
  ['transcript that names a transcript', (d) => { d.attachments[2].transcriptId = 'talk'; },
    ['Invalid transcript reference: talk.', 'Invalid transcript reference: words.']],
  ['transcript of itself', (d) => { d.attachments[1].transcriptId = 'talk'; }, ['Invalid transcript reference: talk.']],
  ['missing transcript', (d) => { d.attachments[1].transcriptId = 'gone'; }, ['Invalid transcript reference: talk.']],
  ['all three messages of one attachment come before the next', (d) => {
    Object.assign(d.attachments[1], { name: 5, description: 5, mime: 'video/mp4' });
    d.attachments[2].source = null;
  }, ['Invalid attachment: talk.', 'Invalid attachment description: talk.', 'Invalid transcript reference: talk.', 'Invalid attachment: words.']],

  // One problem of each later kind: the list follows the fixed order.
  ['problems of every later rule', (d) => {
    d.attachments[0].path = 'pic.png';
    d.edges[0].typeId = 'ghost';
    d.nodes[0].label = '';
    d.edgeTypes[0].color = '#12345g';
    d.nodeTypes[0].shape = 'star';
    d.layout.positions3d = null;
    d.navigation.steps.push({ kind: 'picture' });
    d.timeline.duration = 0;
    d.nodes[1].revealAt = -1;
  }, [
    'Invalid reveal position: b.',
    'Timeline duration must be between 1 and 3600 seconds.',
    'Invalid ordered navigation step or missing target.',
    'Invalid saved layout coordinates: positions3d.',
    'Invalid node type: person.',
    'Invalid edge type: knows.',
    'Invalid node: a.',
    'Invalid edge: ab.',
    'Invalid attachment: pic.',
  ]],
];

test('validateGraph lists each problem in its fixed order and stops early', async (t) => {
  for (const [name, mutate, expected] of cases) {
    await t.test(name, () => assert.deepEqual(messagesAfter(mutate), expected));
  }
});

test('members the format does not list are accepted on items', () => {
  assert.deepEqual(messagesAfter((d) => { d.nodes[0].extra = { any: 1 }; d.attachments[0].checksum = 'abc'; d.futureKey = true; }), []);
});

test('callers show the first four messages joined by a blank', () => {
  const document = fixture();
  document.nodeTypes = ['p1', 'p2', 'p3', 'p4', 'p5', 'p6'].map((id) => ({ id, label: 'P', color: 'teal', shape: 'circle' }));
  document.nodes = [];
  document.edges = [];
  document.layout.positions2d = [];
  document.layout.positions3d = [];
  document.navigation.steps = [];
  const messages = validateGraph(document);
  assert.equal(messages.length, 6);
  assert.equal(
    graphErrorText(messages),
    'Invalid node type: p1. Invalid node type: p2. Invalid node type: p3. Invalid node type: p4.',
  );
  assert.equal(graphErrorText(['Only one.']), 'Only one.');
});

test('isAssetPath admits only clean paths below assets/', () => {
  const rows = [
    ['assets/a.png', true],
    ['assets/dir/sub/clip_1-final.mp4', true],
    ['assets/.hidden', true],
    ['assets/...', true],
    ['assets/', false],
    ['assets//a.png', false],
    ['assets/a/', false],
    ['assets/./a.png', false],
    ['assets/dir/..', false],
    ['assets/a b.png', false],
    ['assets/ü.png', false],
    ['Assets/a.png', false],
    ['/assets/a.png', false],
    ['assets\\a.png', false],
    ['assets/a.png\n', false],
    [null, false],
    [['assets/a.png'], false],
  ];
  for (const [path, expected] of rows) assert.equal(isAssetPath(path), expected, JSON.stringify(path));
});

test('plan steps: graph steps carry no target, item steps need one and no autoAdvance', () => {
  const document = fixture();
  const rows = [
    [{ kind: 'graph' }, true],
    [{ kind: 'graph', autoAdvance: false }, true],
    [{ kind: 'graph', autoAdvance: true }, true],
    [{ kind: 'graph', autoAdvance: 'yes' }, false],
    [{ kind: 'graph', id: 'a' }, false],
    [{ kind: 'graph', attachmentId: 'pic' }, false],
    [{ kind: 'node', id: 'a' }, true],
    [{ kind: 'node', id: 'a', autoAdvance: false }, false],
    [{ kind: 'node' }, false],
    [{ kind: 'node', id: 'ab' }, false],
    [{ kind: 'edge', id: 'ab', attachmentId: 'talk' }, true],
    // Listed on the item but not an attachment of the document, and the other way round.
    [{ kind: 'edge', id: 'ab', attachmentId: 'pic' }, false],
    [{ kind: 'picture', id: 'a' }, false],
    [null, false],
    [[], false],
  ];
  for (const [step, expected] of rows) assert.equal(isValidNavigationStep(document, step), expected, JSON.stringify(step));
  document.edges[0].attachmentIds.push('ghost');
  assert.equal(isValidNavigationStep(document, { kind: 'edge', id: 'ab', attachmentId: 'ghost' }), false);
});

test('reveal positions: edges wait for both endpoints', () => {
  const document = fixture();
  assert.deepEqual(revealStops({ ...document, nodes: [{ id: 'a' }], edges: [], timeline: undefined }), [0, 100]);

  document.nodes[0].revealAt = 40;
  document.nodes[1].revealAt = 70;
  document.edges[0].revealAt = 10;
  assert.equal(revealPosition(document, document.edges[0]), 70);
  assert.equal(revealPosition(document, document.nodes[0]), 40);
  assert.equal(revealPosition(document, null), 0);
  assert.equal(revealPosition(document, { id: 'c' }), 0);
  assert.equal(revealPosition(document, { id: 'e', sourceId: 'zed', targetId: 'zed2', revealAt: 5 }), 5);

  document.edges[0].revealAt = 85;
  document.timeline.markers = [{ label: 'Later', at: 55 }, { label: 'Again', at: 40 }, { label: 'End', at: 100 }];
  assert.deepEqual(revealStops(document), [0, 40, 55, 70, 85, 100]);
});

test('skipAutoAdvance passes auto-advancing overview steps while a step lies beyond', () => {
  const auto = { kind: 'graph', autoAdvance: true };
  const held = { kind: 'graph', autoAdvance: false };
  const node = { kind: 'node', id: 'a' };
  const rows = [
    [[auto, auto, node], 0, 1, 2],
    [[auto, auto, node], 1, -1, 0],
    [[auto, auto], 0, 1, 1],
    [[node, auto, held, auto], 1, 1, 2],
    [[node, auto, held, auto], 3, 1, 3],
    [[node, auto], 1, -1, 0],
    [[held, node], 0, 1, 0],
  ];
  for (const [steps, index, direction, expected] of rows) {
    assert.equal(skipAutoAdvance(steps, index, direction), expected, `${index} ${direction}`);
  }
});
