// Times the automatic layouts on a synthetic graph of 1,000 nodes and 3,000 links, the same
// graph on every run. Run on demand: node web/bench/layouts.bench.mjs

import { performance } from 'node:perf_hooks';
import { computeLayout } from '../shared/layouts.js';

const nodeCount = 1000;
const linkCount = 3000;
const runs = 5;

// A fixed linear congruential sequence keeps the graph the same from run to run.
function sequence(seed) {
  let state = seed;
  return () => {
    state = (state * 1664525 + 1013904223) % 4294967296;
    return state / 4294967296;
  };
}

function syntheticGraph() {
  const next = sequence(20261216);
  const nodeTypes = [
    { id: 'person', color: '#80c6df', shape: 'circle' },
    { id: 'event', color: '#f2a967', shape: 'diamond', size: 20 },
    { id: 'place', color: '#91bc9c', shape: 'square' },
  ];
  const edgeTypes = [
    { id: 'perpetrator', color: '#ed8679', directed: true },
    { id: 'victim', color: '#81b4d3', directed: true },
    { id: 'knows', color: '#c0c0c0', directed: false },
  ];
  const nodes = Array.from({ length: nodeCount }, (_, i) => ({
    id: `n${i}`,
    typeId: nodeTypes[i % nodeTypes.length].id,
    ...(i % 97 === 0 ? { appearance: { size: 24 } } : {}),
  }));
  const edges = Array.from({ length: linkCount }, (_, i) => {
    // Links mostly run forwards, so the hierarchy gets depth, with a few back links for cycles.
    const source = Math.floor(next() * nodeCount);
    const reach = 1 + Math.floor(next() * 40);
    const target = next() < 0.9 ? (source + reach) % nodeCount : Math.floor(next() * nodeCount);
    return { id: `e${i}`, sourceId: `n${source}`, targetId: `n${target}`, typeId: edgeTypes[i % edgeTypes.length].id };
  });
  return { nodeTypes, edgeTypes, nodes, edges };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const graph = syntheticGraph();
console.log(`${nodeCount} nodes, ${linkCount} links, median of ${runs} runs`);
for (const algorithm of ['force', 'circle', 'hierarchy']) {
  for (const reduceCrossings of [false, true]) {
    const times = [];
    for (let run = 0; run < runs; run += 1) {
      const started = performance.now();
      computeLayout(graph, { algorithm, reduceCrossings });
      times.push(performance.now() - started);
    }
    const name = `${algorithm}${reduceCrossings ? ' + crossing reduction' : ''}`;
    console.log(`${name.padEnd(32)} ${median(times).toFixed(1).padStart(8)} ms`);
  }
}
