// The documents of the scale benchmarks: the synthetic graph of `nodeCount` nodes with 1.4 links
// per node, a description, a short presentation plan and, when asked, a stored 2D layout for every
// node. The stored layout is a loose grid in node order with a fixed jitter, so that the links,
// which mostly join nodes near in order, run between neighbours as in a laid-out chart. The same
// size always gives the same document. With `script: 'arabic'` every node's label is written in
// Arabic letters, letter for letter, so that it keeps its length, its blanks and its digits.
import { syntheticGraph } from './synthetic-graph.mjs';

const spacing = 150;

/** The stored 2D positions of `count` nodes: rows of ⌈√count⌉, jittered by up to a third of a cell. */
export function gridLayout(count) {
  const columns = Math.ceil(Math.sqrt(count));
  const jitter = (i, salt) => (((i * 2654435761 + salt) % 1000) / 1000 - 0.5) * (spacing / 1.5);
  return Array.from({ length: count }, (_, i) => ({
    id: `n${i}`,
    x: Math.round(((i % columns) - columns / 2) * spacing + jitter(i, 17)),
    y: Math.round((Math.floor(i / columns) - columns / 2) * spacing + jitter(i, 7919)),
  }));
}

// One Arabic letter for each Latin letter, a to z.
const arabicLetters = [...'ابتثجحخدذرزسشصضطظعغفقكلمنه'];
const inArabic = (text) => text.replace(/[a-z]/gi, (letter) => arabicLetters[letter.toLowerCase().charCodeAt(0) - 97]);

/**
 * The benchmark document; `laidOut` stores a position for every node, `script: 'arabic'` writes the
 * labels in Arabic letters.
 */
export function scaleGraph(nodeCount, { laidOut = true, script = 'latin' } = {}) {
  const graph = syntheticGraph(nodeCount, Math.round(nodeCount * 1.4));
  if (script === 'arabic') for (const node of graph.nodes) node.label = inArabic(node.label);
  const name = `Scale ${nodeCount}${laidOut ? '' : ' unplaced'}`;
  graph.graph = {
    id: `graph-scale-${nodeCount}${laidOut ? '' : '-unplaced'}`,
    title: name,
    description: `A synthetic case map of ${nodeCount} entities for measuring the studio.`,
  };
  // Some notes and properties, so that search reads more than labels.
  for (const [i, node] of graph.nodes.entries()) {
    if (i % 5 === 0) node.notes = `Seen near the ${i % 2 ? 'harbour' : 'reef'} on day ${i % 31}.`;
    if (i % 7 === 0) node.properties = { reference: `R-${i}` };
  }
  const pick = (fraction) => Math.floor(nodeCount * fraction);
  graph.navigation = {
    steps: [
      { kind: 'graph' },
      { kind: 'node', id: `n${pick(0.1)}` },
      { kind: 'edge', id: 'e3' },
      { kind: 'node', id: `n${pick(0.5)}` },
      { kind: 'graph', autoAdvance: true },
      { kind: 'node', id: `n${pick(0.9)}` },
    ],
  };
  if (laidOut) graph.layout = { mode: '2d', positions2d: gridLayout(nodeCount), positions3d: [] };
  return graph;
}
