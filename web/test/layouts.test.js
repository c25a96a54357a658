import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  computeLayout,
  forceSimulation2d,
  hierarchyRanks,
  reduceCrossings,
  seedPosition,
  segmentsCross,
  spacingFactors,
} from '../shared/layouts.js';

const directed = { id: 'then', directed: true };
const undirected = { id: 'with', directed: false };

// A document from "A>B" (directed) and "A-B" (undirected) edge words; node sizes by id.
function graph(nodeIds, edgeWords = [], sizes = {}) {
  return {
    nodeTypes: [{ id: 'person', color: '#80c6df', shape: 'circle' }],
    edgeTypes: [directed, undirected],
    nodes: nodeIds.map((id) => ({ id, typeId: 'person', ...(sizes[id] ? { appearance: { size: sizes[id] } } : {}) })),
    edges: edgeWords.map((word, i) => {
      const [sourceId, targetId] = word.split(/[>-]/);
      return { id: `e${i}`, sourceId, targetId, typeId: word.includes('>') ? 'then' : 'with' };
    }),
  };
}

function assertPoints(actual, expected) {
  assert.deepEqual(actual.map((p) => p.id), expected.map((p) => p.id));
  actual.forEach((p, i) => {
    assert.ok(Math.abs(p.x - expected[i].x) < 1e-9 && Math.abs(p.y - expected[i].y) < 1e-9,
      `${p.id}: (${p.x}, ${p.y}) is not (${expected[i].x}, ${expected[i].y})`);
  });
}

function crossings(points, edges) {
  const at = new Map(points.map((p) => [p.id, p]));
  let count = 0;
  edges.forEach((e, i) => edges.slice(i + 1).forEach((f) => {
    if ([e.sourceId, e.targetId].some((id) => id === f.sourceId || id === f.targetId)) return;
    if (segmentsCross(at.get(e.sourceId), at.get(e.targetId), at.get(f.sourceId), at.get(f.targetId))) count += 1;
  }));
  return count;
}

test('spacing factors are fixed and frozen', () => {
  assert.deepEqual({ ...spacingFactors }, { compact: 0.8, normal: 1, spacious: 1.5 });
  assert.ok(Object.isFrozen(spacingFactors));
});

test('seeds follow the golden-angle spiral', () => {
  assertPoints([{ id: 0, ...seedPosition(0) }], [{ id: 0, x: 18 * Math.sqrt(0.5), y: 0 }]);
  const a = Math.PI * (3 - Math.sqrt(5)) * 3;
  const r = 18 * Math.sqrt(3.5);
  assertPoints([{ id: 3, ...seedPosition(3) }], [{ id: 3, x: Math.cos(a) * r, y: Math.sin(a) * r }]);
});

test('the 2D simulation carries the four forces with their settings', () => {
  const nodes = [{ id: 'a', x: 0, y: 0 }, { id: 'b', x: 10, y: 0 }];
  const radius = (node) => Math.max(59, node.size + 44);
  const simulation = forceSimulation2d(nodes, [{ source: 'a', target: 'b' }], radius);
  simulation.stop();
  const link = simulation.force('link');
  assert.equal(link.links()[0].target, nodes[1]);
  assert.equal(link.distance()(), 120);
  assert.equal(link.strength()(), 0.45);
  assert.equal(simulation.force('charge').strength()(), -450);
  assert.equal(simulation.force('collide').radius(), radius);
  assert.equal(simulation.force('center').strength(), 0.05);
  assert.deepEqual([simulation.force('center').x(), simulation.force('center').y()], [0, 0]);
});

test('hierarchy ranks: longest path from the sources, cycles share a column', () => {
  const cases = [
    [['A', 'B', 'C'], ['A>B', 'B>A', 'C>A'], [1, 1, 0]],
    [['A', 'B', 'C'], ['A-B', 'B-C'], [0, 0, 0]],
    [['A', 'B', 'C', 'D'], ['A>B', 'B>C', 'A>C', 'D>C', 'A>missing'], [0, 1, 2, 0]],
    [['A', 'B', 'C', 'D'], ['C>D', 'D>B', 'B>C', 'A>B', 'A>A'], [0, 1, 1, 1]],
  ];
  for (const [nodeIds, edgeWords, ranks] of cases) {
    const { nodes, edges, edgeTypes } = graph(nodeIds, edgeWords);
    assert.deepEqual(hierarchyRanks(nodes, edges, edgeTypes), ranks, edgeWords.join(' '));
  }
});

test('hierarchy ranks walk a 100,000-node chain without deep recursion', () => {
  const count = 100_000;
  const nodes = Array.from({ length: count }, (_, i) => ({ id: `n${i}` }));
  const edges = nodes.slice(1).map((node, i) => ({ sourceId: `n${i}`, targetId: node.id, typeId: 'then' }));
  const ranks = hierarchyRanks(nodes, edges, [directed]);
  assert.ok(ranks.every((rank, i) => rank === i));
  // Closing the chain into one cycle puts every node in one component.
  edges.push({ sourceId: `n${count - 1}`, targetId: 'n0', typeId: 'then' });
  assert.ok(hierarchyRanks(nodes, edges, [directed]).every((rank) => rank === 0));
});

test('segments cross only properly', () => {
  const p = (x, y) => ({ x, y });
  const cases = [
    ['an X', [p(0, 0), p(2, 2), p(0, 2), p(2, 0)], true],
    ['a T touching', [p(0, 0), p(2, 0), p(1, 0), p(1, 2)], false],
    ['a shared end', [p(0, 0), p(2, 0), p(2, 0), p(2, 2)], false],
    ['collinear overlap', [p(0, 0), p(2, 0), p(1, 0), p(3, 0)], false],
    ['parallel', [p(0, 0), p(2, 0), p(0, 1), p(2, 1)], false],
    ['apart', [p(0, 0), p(1, 1), p(3, 0), p(2, 5)], false],
  ];
  for (const [name, [a, b, c, d], expected] of cases) assert.equal(segmentsCross(a, b, c, d), expected, name);
});

// A square drawn as a bow-tie: its two diagonals cross.
const bowTie = graph(['0', '1', '2', '3'], ['0-2', '2-1', '1-3', '3-0']);
const bowTiePoints = [
  { id: '0', x: 0, y: 0 },
  { id: '1', x: 10, y: 0 },
  { id: '2', x: 10, y: 10 },
  { id: '3', x: 0, y: 10 },
];

test('crossing reduction untangles a bow-tie and keeps ids in order', () => {
  const untangled = reduceCrossings(bowTiePoints, bowTie.edges, null);
  assert.equal(crossings(bowTiePoints, bowTie.edges), 1);
  assert.equal(crossings(untangled, bowTie.edges), 0);
  assert.deepEqual(untangled.map((p) => p.id), ['0', '1', '2', '3']);
  assert.equal(bowTiePoints[0].x, 0, 'the input is left alone');
  // With ranks, only exchanges within a rank are allowed, and none of those helps here.
  assertPoints(reduceCrossings(bowTiePoints, bowTie.edges, [0, 0, 1, 1]), bowTiePoints);
});

test('crossing reduction stops on its work budget on a big input', () => {
  const count = 3000;
  const points = Array.from({ length: count }, (_, i) => ({ id: `n${i}`, ...seedPosition(i) }));
  const edges = points.map((p, i) => ({ sourceId: p.id, targetId: `n${(i * 7919 + 13) % count}` }));
  const result = reduceCrossings(points, edges, null);
  assert.deepEqual(result.map((p) => p.id), points.map((p) => p.id));
  assert.deepEqual(new Set(result.map((p) => `${p.x},${p.y}`)), new Set(points.map((p) => `${p.x},${p.y}`)));
});

test('an empty document has no positions; bad options are refused', () => {
  assert.deepEqual(computeLayout(graph([])), []);
  const refused = [{ algorithm: 'grid' }, { spacing: 'huge' }, { spacing: 'toString' }, { spacing: '__proto__' }];
  for (const options of refused) {
    assert.throws(() => computeLayout(graph(['a']), options), { message: 'Choose a valid layout and spacing.' });
  }
});

test('one node sits at the centre in every layout', () => {
  const [force] = computeLayout(graph(['a']));
  assert.ok(Math.hypot(force.x, force.y) < 1e-3);
  for (const algorithm of ['circle', 'hierarchy']) {
    assertPoints(computeLayout(graph(['a']), { algorithm }), [{ id: 'a', x: 0, y: 0 }]);
  }
});

test('the circle starts at the top, its radius set by the largest node', () => {
  assertPoints(computeLayout(graph(['a', 'b']), { algorithm: 'circle' }), [
    { id: 'a', x: 0, y: -59 },
    { id: 'b', x: 0, y: 59 },
  ]);
  const radius = 74 / Math.sin(Math.PI / 4);
  assertPoints(computeLayout(graph(['a', 'b', 'c', 'd'], [], { c: 30 }), { algorithm: 'circle' }), [
    { id: 'a', x: 0, y: -radius },
    { id: 'b', x: radius, y: 0 },
    { id: 'c', x: 0, y: radius },
    { id: 'd', x: -radius, y: 0 },
  ]);
});

test('the hierarchy puts ranks in columns and centres each column', () => {
  assertPoints(computeLayout(graph(['A', 'B', 'C'], ['A>B', 'B>A', 'C>A']), { algorithm: 'hierarchy' }), [
    { id: 'A', x: 177, y: -59 },
    { id: 'B', x: 177, y: 59 },
    { id: 'C', x: 0, y: 0 },
  ]);
  assertPoints(computeLayout(graph(['A', 'B', 'C'], ['A-B', 'C-B']), { algorithm: 'hierarchy' }), [
    { id: 'A', x: 0, y: -118 },
    { id: 'B', x: 0, y: 0 },
    { id: 'C', x: 0, y: 118 },
  ]);
});

test('untangling the hierarchy exchanges within columns only, then spacing scales', () => {
  // A and F feed D and B crosswise; exchanging across the columns would untangle them too.
  const tangled = graph(['A', 'B', 'C', 'D', 'E', 'F'], ['A>D', 'F>B']);
  const ranks = hierarchyRanks(tangled.nodes, tangled.edges, tangled.edgeTypes);
  const plain = computeLayout(tangled, { algorithm: 'hierarchy' });
  const untangled = computeLayout(tangled, { algorithm: 'hierarchy', reduceCrossings: true });
  assert.ok(crossings(untangled, tangled.edges) < crossings(plain, tangled.edges));
  untangled.forEach((p, i) => assert.equal(p.x, ranks[i] * 177, p.id));
  const spacious = computeLayout(tangled, { algorithm: 'hierarchy', reduceCrossings: true, spacing: 'spacious' });
  assertPoints(spacious, untangled.map(({ id, x, y }) => ({ id, x: x * 1.5, y: y * 1.5 })));
});

test('layouts are deterministic', () => {
  const document = graph(['a', 'b', 'c', 'd', 'e'], ['a>b', 'b-c', 'c>d', 'd-a', 'a>c', 'e>e']);
  for (const algorithm of ['force', 'circle', 'hierarchy']) {
    const options = { algorithm, reduceCrossings: true, spacing: 'compact' };
    assert.deepEqual(computeLayout(document, options), computeLayout(document, options), algorithm);
  }
});
