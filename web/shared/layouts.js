// The automatic layouts of the 2D view: a force layout, a circle and a left-to-right hierarchy,
// each optionally untangled by a budgeted crossing reduction and scaled by a spacing choice.
// Offers: spacingFactors, seedPosition, forceSimulation2d (also driven live by the 2D view),
// hierarchyRanks, segmentsCross, reduceCrossings and computeLayout. Every layout is
// deterministic: the same document and options give the same positions.

import { forceCenter, forceCollide, forceLink, forceManyBody, forceSimulation } from 'd3-force';
import { resolveAppearance } from './model.js';

/** Multipliers of the spacing choices, applied to every finished position. */
export const spacingFactors = Object.freeze({ compact: 0.8, normal: 1, spacious: 1.5 });

const algorithms = new Set(['force', 'circle', 'hierarchy']);
const goldenAngle = Math.PI * (3 - Math.sqrt(5));
const forceTicks = 260;
const crossingBudget = 2_000_000;
const crossingPasses = 4;

/** The start point of the i-th node (from 0): a sunflower spiral around the origin. */
export function seedPosition(i) {
  const angle = i * goldenAngle;
  const radius = 18 * Math.sqrt(i + 0.5);
  return { x: Math.cos(angle) * radius, y: Math.sin(angle) * radius };
}

/** A d3 simulation over nodes {id, x, y} with the link, charge, collide and center forces. */
export function forceSimulation2d(nodes, links, collideRadius) {
  return forceSimulation(nodes)
    .force('link', forceLink(links).id((node) => node.id).distance(120).strength(0.45))
    .force('charge', forceManyBody().strength(-450))
    .force('collide', forceCollide(collideRadius))
    .force('center', forceCenter(0, 0).strength(0.05));
}

function indexById(nodes) {
  const index = new Map();
  nodes.forEach((node, i) => index.set(node.id, i));
  return index;
}

// The components of the directed graph given as out/in adjacency lists, numbered in the order
// the second depth-first pass finds them. Both passes keep their own stacks, so a long chain
// cannot exhaust the call stack.
function stronglyConnectedComponents(outgoing, incoming) {
  const count = outgoing.length;
  const visited = new Uint8Array(count);
  const finished = [];
  const stack = [];
  const cursor = new Int32Array(count);
  for (let start = 0; start < count; start += 1) {
    if (visited[start]) continue;
    visited[start] = 1;
    stack.push(start);
    while (stack.length > 0) {
      const node = stack[stack.length - 1];
      const next = outgoing[node][cursor[node]];
      if (next === undefined) {
        finished.push(stack.pop());
      } else {
        cursor[node] += 1;
        if (!visited[next]) {
          visited[next] = 1;
          stack.push(next);
        }
      }
    }
  }
  const component = new Int32Array(count).fill(-1);
  let components = 0;
  for (let k = finished.length - 1; k >= 0; k -= 1) {
    const root = finished[k];
    if (component[root] !== -1) continue;
    component[root] = components;
    stack.push(root);
    while (stack.length > 0) {
      for (const previous of incoming[stack.pop()]) {
        if (component[previous] !== -1) continue;
        component[previous] = components;
        stack.push(previous);
      }
    }
    components += 1;
  }
  return { component, components };
}

/**
 * The column of each node (in node order) for the hierarchy: the longest path from a source in
 * the graph of directed edges, where all nodes of a cycle share a column.
 */
export function hierarchyRanks(nodes, edges, edgeTypes) {
  const index = indexById(nodes);
  const directed = new Set(edgeTypes.filter((type) => type.directed === true).map((type) => type.id));
  const outgoing = nodes.map(() => []);
  const incoming = nodes.map(() => []);
  for (const edge of edges) {
    const source = index.get(edge.sourceId);
    const target = index.get(edge.targetId);
    if (!directed.has(edge.typeId) || source === undefined || target === undefined) continue;
    outgoing[source].push(target);
    incoming[target].push(source);
  }
  const { component, components } = stronglyConnectedComponents(outgoing, incoming);

  const successors = Array.from({ length: components }, () => []);
  const inDegree = new Int32Array(components);
  const arcs = new Set();
  outgoing.forEach((targets, source) => {
    for (const target of targets) {
      const from = component[source];
      const to = component[target];
      const arc = from * components + to;
      if (from === to || arcs.has(arc)) continue;
      arcs.add(arc);
      successors[from].push(to);
      inDegree[to] += 1;
    }
  });

  const rank = new Int32Array(components);
  const queue = [];
  for (let c = 0; c < components; c += 1) if (inDegree[c] === 0) queue.push(c);
  for (let head = 0; head < queue.length; head += 1) {
    const from = queue[head];
    for (const to of successors[from]) {
      rank[to] = Math.max(rank[to], rank[from] + 1);
      inDegree[to] -= 1;
      if (inDegree[to] === 0) queue.push(to);
    }
  }
  return Array.from(component, (c) => rank[c]);
}

function cross(p, q, r) {
  return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

/** True when segment ab properly crosses segment cd; touching or collinear segments do not. */
export function segmentsCross(a, b, c, d) {
  return cross(a, b, c) * cross(a, b, d) < -1e-8 && cross(c, d, a) * cross(c, d, b) < -1e-8;
}

// One segment per unordered pair of distinct nodes joined by an edge, in order of first
// appearance, and the segments touching each node.
function edgeSegments(points, edges) {
  const index = indexById(points);
  const segments = [];
  const seen = new Set();
  const touching = points.map(() => []);
  for (const edge of edges) {
    const source = index.get(edge.sourceId);
    const target = index.get(edge.targetId);
    if (source === undefined || target === undefined || source === target) continue;
    const key = Math.min(source, target) * points.length + Math.max(source, target);
    if (seen.has(key)) continue;
    seen.add(key);
    touching[source].push(segments.length);
    touching[target].push(segments.length);
    segments.push([source, target]);
  }
  return { segments, touching };
}

/**
 * The points with pairs of nodes exchanged wherever that lowers the number of edge crossings
 * near them; with ranks, only nodes of the same rank are exchanged. The work is bounded, and
 * the positions reached so far are returned when the bound is hit.
 */
export function reduceCrossings(points, edges, ranks) {
  const moved = points.map(({ id, x, y }) => ({ id, x, y }));
  const { segments, touching } = edgeSegments(moved, edges);
  // For the segments touching the pair being weighed: their place in that list, else -1.
  const near = new Int32Array(segments.length).fill(-1);
  let budget = crossingBudget;

  // Crossings between the near segments and every other segment, each pair once; -1 when the
  // budget ran out on the way.
  const crossingsNear = (nearby) => {
    let crossings = 0;
    for (let k = 0; k < nearby.length; k += 1) {
      const [a, b] = segments[nearby[k]];
      for (let other = 0; other < segments.length; other += 1) {
        if (near[other] !== -1 && near[other] <= k) continue;
        budget -= 1;
        if (budget < 0) return -1;
        const [c, d] = segments[other];
        if (a === c || a === d || b === c || b === d) continue;
        if (segmentsCross(moved[a], moved[b], moved[c], moved[d])) crossings += 1;
      }
    }
    return crossings;
  };
  const exchange = (h, u) => {
    const { x, y } = moved[h];
    moved[h].x = moved[u].x;
    moved[h].y = moved[u].y;
    moved[u].x = x;
    moved[u].y = y;
  };

  for (let pass = 0; pass < crossingPasses; pass += 1) {
    let exchanged = false;
    for (let h = 0; h < moved.length; h += 1) {
      for (let u = h + 1; u < moved.length; u += 1) {
        budget -= 1;
        if (budget < 0) return moved;
        if (ranks && ranks[h] !== ranks[u]) continue;
        const nearby = [...new Set([...touching[h], ...touching[u]])];
        nearby.forEach((segment, k) => (near[segment] = k));
        const before = crossingsNear(nearby);
        exchange(h, u);
        const after = before < 0 ? -1 : crossingsNear(nearby);
        for (const segment of nearby) near[segment] = -1;
        if (after < 0) {
          exchange(h, u);
          return moved;
        }
        if (after < before) exchanged = true;
        else exchange(h, u);
      }
    }
    if (!exchanged) break;
  }
  return moved;
}

// The distance unit of the layouts: the largest node's size plus a margin, never below the
// default node's 59.
function nodeSpacing(graph) {
  const types = new Map((graph.nodeTypes ?? []).map((type) => [type.id, type]));
  let largest = 0;
  for (const node of graph.nodes) largest = Math.max(largest, resolveAppearance(node, types.get(node.typeId)).size);
  return Math.max(59, largest + 44);
}

function forcePoints(nodes, edges, unit) {
  const simulated = nodes.map((node, i) => ({ id: node.id, ...seedPosition(i) }));
  const links = edges.map((edge) => ({ source: edge.sourceId, target: edge.targetId }));
  const simulation = forceSimulation2d(simulated, links, unit);
  simulation.stop();
  simulation.tick(forceTicks);
  return simulated.map(({ id, x, y }) => ({ id, x, y }));
}

function circlePoints(nodes, unit) {
  const count = nodes.length;
  const radius = count > 1 ? unit / Math.sin(Math.PI / count) : 0;
  return nodes.map((node, k) => {
    const angle = (k * 2 * Math.PI) / count - Math.PI / 2;
    return { id: node.id, x: Math.cos(angle) * radius, y: Math.sin(angle) * radius };
  });
}

function hierarchyPoints(nodes, ranks, unit) {
  const columns = new Map();
  ranks.forEach((rank, i) => {
    if (!columns.has(rank)) columns.set(rank, []);
    columns.get(rank).push(i);
  });
  const points = new Array(nodes.length);
  for (const [rank, members] of columns) {
    members.forEach((i, j) => {
      points[i] = { id: nodes[i].id, x: rank * 3 * unit, y: (j - (members.length - 1) / 2) * 2 * unit };
    });
  }
  return points;
}

/**
 * The positions {id, x, y} of the document's nodes, in node order, for the options
 * {algorithm: force | circle | hierarchy, spacing: a key of spacingFactors, reduceCrossings}.
 */
export function computeLayout(graph, options = {}) {
  const { algorithm = 'force', spacing = 'normal', reduceCrossings: untangle = false } = options;
  if (!algorithms.has(algorithm) || !Object.hasOwn(spacingFactors, spacing)) {
    throw new Error('Choose a valid layout and spacing.');
  }
  const nodes = graph.nodes ?? [];
  if (nodes.length === 0) return [];
  const edges = graph.edges ?? [];
  const unit = nodeSpacing(graph);

  let points;
  let ranks = null;
  if (algorithm === 'force') {
    points = forcePoints(nodes, edges, unit);
  } else if (algorithm === 'circle') {
    points = circlePoints(nodes, unit);
  } else {
    ranks = hierarchyRanks(nodes, edges, graph.edgeTypes ?? []);
    points = hierarchyPoints(nodes, ranks, unit);
  }
  if (untangle) points = reduceCrossings(points, edges, ranks);

  const factor = spacingFactors[spacing];
  return points.map(({ id, x, y }) => ({ id, x: x * factor, y: y * factor }));
}
