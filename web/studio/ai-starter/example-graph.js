// The fictional example document that the AI starter's prompt carries: a five-node community
// garden plan in the graph folder format, with a reveal timeline and a saved layout, so an
// assistant sees every common part of the format filled in once.

const person = 'person';
const activity = 'activity';

// [id, type, label, notes, revealAt, 2D x, 2D y]; the 3D view's y axis points up.
const nodes = [
  ['garden', 'project', 'Community garden', 'A fictional neighbourhood garden plan, made up to show the format.', undefined, 0, -180],
  ['rosa-imbert', person, 'Rosa Imbert', 'An invented volunteer who runs the planning.\nIllustrative only.', 20, -420, 0],
  ['theo-lind', person, 'Theo Lind', 'An invented volunteer who organises the planting.\nIllustrative only.', 20, 420, 0],
  ['planning-workshop', activity, 'Planning workshop', 'A fictional evening where neighbours choose beds and crops.', 45, -170, 0],
  ['planting-day', activity, 'Planting day', 'A fictional Saturday when the first seedlings go in.', 75, 170, 0],
];

// [id, source, target, type, notes, revealAt]
const edges = [
  ['rosa-runs-workshop', 'rosa-imbert', 'planning-workshop', 'coordinates', 'Rosa leads the workshop in this made-up plan.', undefined],
  ['theo-runs-planting', 'theo-lind', 'planting-day', 'coordinates', 'Theo organises the planting day in this made-up plan.', undefined],
  ['workshop-in-garden', 'planning-workshop', 'garden', 'part-of', 'The workshop is one step of the garden project.', undefined],
  ['planting-in-garden', 'planting-day', 'garden', 'part-of', 'Planting day is one step of the garden project.', undefined],
  ['workshop-prepares-planting', 'planning-workshop', 'planting-day', 'prepares', 'The beds chosen at the workshop are planted on the day.', 90],
];

/** The fictional example document (schemaVersion 1, every required field present). */
export const exampleGraph = {
  schemaVersion: 1,
  graph: {
    id: 'example-community-garden-v1',
    title: 'Community garden · fictional example',
    description:
      'An entirely fictional plan for a small neighbourhood garden, invented to show the graph format: one project, two volunteers and the two activities they coordinate. Explore the graph, or play the reveal timeline to watch the plan come together.',
  },
  nodeTypes: [
    { id: 'person', label: 'Person', color: '#357CA5', shape: 'circle' },
    { id: 'project', label: 'Project', color: '#598254', shape: 'square' },
    { id: 'activity', label: 'Activity', color: '#B77825', shape: 'diamond' },
  ],
  edgeTypes: [
    { id: 'coordinates', label: 'coordinates', color: '#357CA5', directed: true },
    { id: 'part-of', label: 'part of', color: '#598254', directed: true },
    { id: 'prepares', label: 'prepares for', color: '#B77825', directed: true },
  ],
  nodes: nodes.map(([id, typeId, label, notes, revealAt]) => ({
    id,
    typeId,
    label,
    notes,
    properties: {},
    attachmentIds: [],
    ...(typeId === 'project' ? { appearance: { size: 26 } } : {}),
    ...(revealAt === undefined ? {} : { revealAt }),
  })),
  edges: edges.map(([id, sourceId, targetId, typeId, notes, revealAt]) => ({
    id,
    sourceId,
    targetId,
    typeId,
    status: 'illustrative',
    notes,
    attachmentIds: [],
    ...(revealAt === undefined ? {} : { revealAt }),
  })),
  attachments: [],
  layout: {
    mode: '2d',
    positions2d: nodes.map(([id, , , , , x, y]) => ({ id, x, y })),
    positions3d: nodes.map(([id, , , , , x, y]) => ({ id, x, y: 0 - y, z: 0 })),
  },
  timeline: {
    duration: 20,
    markers: [
      { label: 'The project', at: 0 },
      { label: 'The people', at: 20 },
      { label: 'Planning', at: 45 },
      { label: 'Planting', at: 75 },
      { label: 'The connection', at: 90 },
    ],
  },
};
