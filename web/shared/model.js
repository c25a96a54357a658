// The graph document's defaults and small model operations, shared by the studio and the viewer
// page: new ids, the new blank graph, the edit timestamp, a node's effective appearance, the
// migration of legacy attachment captions, a stored layout's positions by node id, the
// reveal-timeline demonstration graph and the loader of the built-in example graph.

/** The document format version every graph carries. */
export const schemaVersion = 1;

/** The node size when neither the node's appearance nor its type gives one. */
export const defaultNodeSize = 15;

/**
 * A new id: the prefix, a hyphen and a random UUID. Pages opened outside a secure context have
 * no randomUUID, so they fall back on the time and a random base-36 tail.
 */
export function newId(prefix = 'id') {
  const crypto = globalThis.crypto;
  if (crypto && typeof crypto.randomUUID === 'function') return `${prefix}-${crypto.randomUUID()}`;
  return `${prefix}-${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

function nowIso() {
  return new Date().toISOString();
}

/** A new document with the built-in person/event node types and the two directed link types. */
export function newGraph(title = 'Untitled graph') {
  const now = nowIso();
  return {
    schemaVersion,
    graph: { id: newId('graph'), title, description: '', createdAt: now, updatedAt: now },
    nodeTypes: [
      { id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' },
      { id: 'event', label: 'Event', color: '#f2a967', shape: 'diamond' },
    ],
    edgeTypes: [
      { id: 'perpetrator', label: 'perpetrator in', color: '#ed8679', directed: true },
      { id: 'victim', label: 'victim in', color: '#81b4d3', directed: true },
    ],
    nodes: [],
    edges: [],
    attachments: [],
  };
}

/** Stamps the document as edited now. */
export function touchGraph(document) {
  document.graph.updatedAt = nowIso();
}

/**
 * A node's effective look: each of size, shape, colour and visual comes from the node's own
 * appearance, else from its type (size finally from the default). An appearance visual of kind
 * "shape" therefore hides the type's icon or picture. `visual` is present only when set.
 */
export function resolveAppearance(node, type) {
  const own = node?.appearance ?? {};
  const base = type ?? {};
  const resolved = {
    size: own.size ?? base.size ?? defaultNodeSize,
    shape: own.shape ?? base.shape,
    color: own.color ?? base.color,
  };
  const visual = own.visual ?? base.visual;
  if (visual !== undefined && visual !== null) resolved.visual = visual;
  return resolved;
}

function hasText(value) {
  return typeof value === 'string' && /\S/.test(value);
}

/** A stored layout's points (`layout.positions2d` or `positions3d`) by id, on the given axes. */
export function positionMap(points, axes) {
  const map = new Map();
  if (!Array.isArray(points)) return map;
  for (const point of points) map.set(point.id, Object.fromEntries(axes.map((axis) => [axis, point[axis]])));
  return map;
}

/**
 * Moves legacy attachment captions into the description, in place: the description and the
 * caption that hold text are joined by a blank line, a caption that only repeats the description
 * adds nothing, and the caption member always goes. Answers whether any attachment had one, so
 * the loader can treat the graph as changed and let autosave store the migrated form.
 */
export function migrateCaptions(document) {
  let migrated = false;
  const attachments = Array.isArray(document?.attachments) ? document.attachments : [];
  for (const attachment of attachments) {
    if (attachment === null || typeof attachment !== 'object' || !Object.hasOwn(attachment, 'caption')) continue;
    migrated = true;
    const kept = [];
    for (const candidate of [attachment.description, attachment.caption]) {
      if (!hasText(candidate)) continue;
      if (kept.some((earlier) => earlier.trim() === candidate.trim())) continue;
      kept.push(candidate);
    }
    const text = kept.join('\n\n');
    if (text !== '') attachment.description = text;
    delete attachment.caption;
  }
  return migrated;
}

const demoNodes = [
  // id, label, type, reveal position, 2D position
  ['subject', 'Subject', 'person', 0, -220, 0],
  ['state', 'Arizona', 'place', 20, 80, -150],
  ['crime', 'Fictional incident', 'event', 50, 80, 30],
  ['victim1', 'Victim 1', 'person', 75, -30, 220],
  ['victim2', 'Victim 2', 'person', 90, 250, 220],
];

const demoEdges = [
  // id, source, target, type, reveal position
  ['travel', 'subject', 'state', 'travel', 30],
  ['incident', 'subject', 'crime', 'perpetrator', 50],
  ['victim1-link', 'victim1', 'crime', 'victim', 75],
  ['victim2-link', 'victim2', 'crime', 'victim', 90],
];

/** The fictional reveal-timeline demonstration document, built on a graph from `makeGraph`. */
export function timelineDemo(makeGraph) {
  const document = makeGraph('Reveal timeline · fictional demo');
  document.graph.description =
    'A fictional sequence for exploring reveals. Edit any node or link to change when it appears.';
  document.nodeTypes.push({ id: 'place', label: 'Place', color: '#91bc9c', shape: 'square' });
  document.edgeTypes.push({ id: 'travel', label: 'travels to', color: '#91bc9c', directed: true });
  document.nodes = demoNodes.map(([id, label, typeId, revealAt]) => ({
    id,
    typeId,
    label,
    notes: 'Fictional demonstration only.',
    properties: {},
    attachmentIds: [],
    revealAt,
  }));
  document.edges = demoEdges.map(([id, sourceId, targetId, typeId, revealAt]) => ({
    id,
    sourceId,
    targetId,
    typeId,
    status: 'illustrative',
    notes: '',
    attachmentIds: [],
    revealAt,
  }));
  document.timeline = {
    duration: 20,
    markers: [
      { label: 'Arrival', at: 20 },
      { label: 'Incident', at: 50 },
      { label: 'Victims', at: 75 },
    ],
  };
  document.layout = {
    mode: '2d',
    positions2d: demoNodes.map(([id, , , , x, y]) => ({ id, x, y })),
    // The 3D view's y axis points up, the 2D view's down. 0 - y keeps a zero positive.
    positions3d: demoNodes.map(([id, , , , x, y]) => ({ id, x, y: 0 - y, z: 0 })),
  };
  return document;
}

/**
 * The loader of the built-in example graph embedded in the page as the JSON script element
 * `demo-graph`. `graph()` parses it afresh on every call (callers may edit what they get) and
 * gives it a new id and timestamps; `assets(doc)` maps each attachment path to the bridge's
 * built-in asset record, one record per path for the life of the loader.
 */
export function createDemoLoader(page, bridge) {
  const records = new Map();
  return {
    graph() {
      const document = JSON.parse(page.getElementById('demo-graph').textContent);
      const now = nowIso();
      document.graph.id = newId('graph');
      document.graph.createdAt = now;
      document.graph.updatedAt = now;
      return document;
    },
    assets(document) {
      const assets = new Map();
      for (const attachment of document.attachments) {
        if (!records.has(attachment.path)) records.set(attachment.path, bridge.demoAsset(attachment));
        assets.set(attachment.path, records.get(attachment.path));
      }
      return assets;
    },
  };
}
