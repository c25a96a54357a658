// The synthetic document that every page of the 2D frame benchmark draws: the same nodes, links,
// types and labels for a given size on every run, and no stored layout, so the simulation places
// and moves every node. Three node types (circle, square, diamond), two directed link types and
// one undirected, labels from one to about forty characters so that some wrap to two or three
// lines.

const nodeTypes = [
  { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
  { id: 'event', label: 'Event', color: '#f2a967', shape: 'diamond', size: 20 },
  { id: 'place', label: 'Place', color: '#91bc9c', shape: 'square', size: 18 },
];
const edgeTypes = [
  { id: 'perpetrator', label: 'perpetrator of', color: '#ed8679', directed: true },
  { id: 'witnessed', label: 'witnessed', color: '#81b4d3', directed: true },
  { id: 'knows', label: 'knows', color: '#c0c0c0', directed: false },
];

const given = ['Ada', 'Talvo', 'Idra', 'Osric', 'Bram', 'Hesper', 'Nell', 'Pim', 'Ebbe', 'Amos', 'Marta', 'Corin'];
const family = ['Marrow', 'Renn', 'Vell', 'Calloway', 'Quill', 'Ardine', 'Tey', 'Marsh', 'Holloway', 'Strand'];
const words = ['harbour', 'ledger', 'customs', 'night', 'lamp', 'oil', 'account', 'reef', 'gale', 'inquest',
  'report', 'letter', 'stair', 'cottage', 'board', 'signal', 'winter', 'delivery', 'society', 'plate'];

// A fixed linear congruential sequence keeps the graph the same from run to run.
function sequence(seed) {
  let state = seed;
  return () => {
    state = (state * 1664525 + 1013904223) % 4294967296;
    return state / 4294967296;
  };
}

function label(next, typeId, index) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  if (typeId === 'person') return next() < 0.2 ? `${pick(given)} ${pick(given)} ${pick(family)}` : `${pick(given)} ${pick(family)}`;
  const count = 1 + Math.floor(next() * 5);
  const text = Array.from({ length: count }, () => pick(words)).join(' ');
  return `${text[0].toUpperCase()}${text.slice(1)} ${index}`;
}

/** The document of `nodeCount` nodes and `linkCount` links (no self links). */
export function syntheticGraph(nodeCount, linkCount = nodeCount * 3) {
  const next = sequence(20261216 + nodeCount);
  const nodes = Array.from({ length: nodeCount }, (_, i) => {
    const typeId = nodeTypes[i % nodeTypes.length].id;
    return {
      id: `n${i}`,
      typeId,
      label: label(next, typeId, i),
      notes: '',
      properties: {},
      attachmentIds: [],
      ...(i % 97 === 0 ? { appearance: { size: 26 } } : {}),
    };
  });
  const edges = Array.from({ length: linkCount }, (_, i) => {
    // Most links stay near in node order, which gives the layout neighbourhoods; some cross it.
    const source = Math.floor(next() * nodeCount);
    const reach = 1 + Math.floor(next() * Math.min(40, nodeCount - 1));
    let target = next() < 0.85 ? (source + reach) % nodeCount : Math.floor(next() * nodeCount);
    if (target === source) target = (source + 1) % nodeCount;
    return {
      id: `e${i}`,
      sourceId: `n${source}`,
      targetId: `n${target}`,
      typeId: edgeTypes[i % edgeTypes.length].id,
      status: '',
      notes: '',
      attachmentIds: [],
    };
  });
  return {
    schemaVersion: 1,
    graph: { id: 'frame-bench', title: 'Frame benchmark' },
    nodeTypes,
    edgeTypes,
    nodes,
    edges,
    attachments: [],
  };
}
