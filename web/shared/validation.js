// The studio's check of a graph document and the document rules the engine, the planner and the
// exports share. validateGraph lists every problem it finds, each naming the item, in a fixed
// order; it stops early after the version check, after the header and list checks and after the
// id checks, because the later rules rely on what those establish. The native side checks again,
// more strictly, on every save, backup and import.
// Offers: validateGraph, graphErrorText, validateTimeline, isAssetPath, revealPosition,
// revealStops, isValidNavigationStep, skipAutoAdvance.

import { isValidVisual } from './icons.js';

const collections = [
  ['nodeTypes', 'Node types'],
  ['edgeTypes', 'Edge types'],
  ['nodes', 'Nodes'],
  ['edges', 'Edges'],
  ['attachments', 'Attachments'],
];

const colorPattern = /^#[0-9a-fA-F]{6}$/;
const shapes = new Set(['circle', 'diamond', 'square']);
const appearanceKeys = new Set(['size', 'shape', 'color', 'visual']);
const assetPathPattern = /^assets\/[A-Za-z0-9._/-]+$/;

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function hasText(value) {
  return typeof value === 'string' && /\S/.test(value);
}

function isColor(value) {
  return typeof value === 'string' && colorPattern.test(value);
}

function isNodeSize(value) {
  return Number.isInteger(value) && value >= 8 && value <= 36;
}

function isPercent(value) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100;
}

function isCoordinate(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

function listOf(document, key) {
  return Array.isArray(document?.[key]) ? document[key] : [];
}

/** The one error message callers show for a failed check: the first four messages. */
export function graphErrorText(messages) {
  return messages.slice(0, 4).join(' ');
}

/**
 * True for a folder-relative attachment path below assets/ made of letters, digits, ".", "_",
 * "-" and "/", without empty, "." or ".." segments (so it cannot leave the graph folder).
 */
export function isAssetPath(value) {
  if (typeof value !== 'string' || !assetPathPattern.test(value)) return false;
  return value.split('/').every((segment) => segment !== '' && segment !== '.' && segment !== '..');
}

/** The reveal and timeline messages of a document whose lists and ids have been checked. */
export function validateTimeline(document) {
  const messages = [];
  for (const item of [...document.nodes, ...document.edges]) {
    if (item.revealAt !== undefined && !isPercent(item.revealAt)) {
      messages.push(`Invalid reveal position: ${item.id}.`);
    }
  }
  const timeline = document.timeline;
  if (timeline === undefined) return messages;
  if (!isPlainObject(timeline)) {
    messages.push('Invalid reveal timeline.');
    return messages;
  }
  const { duration, markers } = timeline;
  if (!(typeof duration === 'number' && Number.isFinite(duration) && duration >= 1 && duration <= 3600)) {
    messages.push('Timeline duration must be between 1 and 3600 seconds.');
  }
  const validMarker = (marker) =>
    Boolean(marker) &&
    hasText(marker.label) &&
    marker.label.length <= 80 &&
    isPercent(marker.at);
  if (!Array.isArray(markers) || !markers.every(validMarker)) messages.push('Invalid timeline markers.');
  return messages;
}

function firstWithId(list, id) {
  return list.find((item) => item?.id === id);
}

function isAutoOverview(step) {
  return step?.kind === 'graph' && step.autoAdvance === true;
}

/**
 * True when a plan step is well formed and what it opens exists: a graph step carries no target
 * and at most a boolean autoAdvance; a node or edge step names an existing item and, optionally,
 * one of that item's attachments.
 */
export function isValidNavigationStep(document, step) {
  if (!isPlainObject(step)) return false;
  if (step.kind === 'graph') {
    return (
      step.id === undefined &&
      step.attachmentId === undefined &&
      (step.autoAdvance === undefined || typeof step.autoAdvance === 'boolean')
    );
  }
  if (step.kind !== 'node' && step.kind !== 'edge') return false;
  if (step.autoAdvance !== undefined) return false;
  const target = firstWithId(listOf(document, step.kind === 'node' ? 'nodes' : 'edges'), step.id);
  if (!target) return false;
  if (step.attachmentId === undefined) return true;
  return (
    typeof step.attachmentId === 'string' &&
    Array.isArray(target.attachmentIds) &&
    target.attachmentIds.includes(step.attachmentId) &&
    listOf(document, 'attachments').some((attachment) => attachment?.id === step.attachmentId)
  );
}

/**
 * From the index, moves in the direction (+1 or -1) past auto-advancing overview steps while a
 * further step exists, and answers the index it stops at.
 */
export function skipAutoAdvance(steps, index, direction) {
  let at = index;
  while (isAutoOverview(steps[at]) && at + direction >= 0 && at + direction < steps.length) at += direction;
  return at;
}

function itemPosition(item, nodeReveal) {
  if (!item) return 0;
  const own = item.revealAt ?? 0;
  if (!Object.hasOwn(item, 'sourceId')) return own;
  return Math.max(own, nodeReveal(item.sourceId), nodeReveal(item.targetId));
}

function nodeRevealLookup(document) {
  const reveal = new Map();
  for (const node of listOf(document, 'nodes')) {
    if (node && !reveal.has(node.id)) reveal.set(node.id, node.revealAt ?? 0);
  }
  return (id) => reveal.get(id) ?? 0;
}

/**
 * An item's effective reveal position in percent: a node's own revealAt; an edge waits for both
 * of its endpoints, so it is the latest of its own and theirs. Absent values count as 0.
 */
export function revealPosition(document, item) {
  return itemPosition(item, (id) => firstWithId(listOf(document, 'nodes'), id)?.revealAt ?? 0);
}

/**
 * `revealPosition` for many items of one document: the node positions are looked up once, so
 * answering every node and link of a large graph stays linear.
 */
export function revealLookup(document) {
  const nodeReveal = nodeRevealLookup(document);
  return (item) => itemPosition(item, nodeReveal);
}

/** The distinct positions the timeline can stop at: 0, 100, every item and every marker. */
export function revealStops(document) {
  const nodeReveal = nodeRevealLookup(document);
  const stops = new Set([0, 100]);
  for (const node of listOf(document, 'nodes')) stops.add(itemPosition(node, nodeReveal));
  for (const edge of listOf(document, 'edges')) stops.add(itemPosition(edge, nodeReveal));
  const markers = document?.timeline?.markers;
  if (Array.isArray(markers)) for (const marker of markers) if (marker) stops.add(marker.at);
  return [...stops].sort((a, b) => a - b);
}

function structureMessages(document) {
  if (!isPlainObject(document) || document.schemaVersion !== 1) {
    return ['Unsupported or missing graph schema version.'];
  }
  const messages = [];
  const header = document.graph;
  if (!header || typeof header.id !== 'string' || !hasText(header.title)) {
    messages.push('Graph needs an ID and title.');
  }
  for (const [key] of collections) {
    if (!Array.isArray(document[key])) messages.push(`${key} must be a list.`);
  }
  return messages;
}

function idMessages(document) {
  const messages = [];
  for (const [key, label] of collections) {
    const seen = new Set();
    for (const item of document[key]) {
      const id = item ? item.id : undefined;
      if (typeof id !== 'string' || id.trim() === '' || seen.has(id)) {
        messages.push(`${label} has a missing or duplicate ID.`);
      } else {
        seen.add(id);
      }
    }
  }
  return messages;
}

function navigationMessages(document) {
  const navigation = document.navigation;
  if (navigation === undefined) return [];
  if (!isPlainObject(navigation) || !Array.isArray(navigation.steps)) {
    return ['Ordered navigation needs a list of steps.'];
  }
  return navigation.steps
    .filter((step) => !isValidNavigationStep(document, step))
    .map(() => 'Invalid ordered navigation step or missing target.');
}

function layoutMessages(document, nodeIds) {
  const layout = document.layout;
  if (layout === undefined) return [];
  if (!isPlainObject(layout) || (layout.mode !== '2d' && layout.mode !== '3d')) {
    return ['Invalid saved layout view mode.'];
  }
  const messages = [];
  for (const [key, axes] of [['positions2d', ['x', 'y']], ['positions3d', ['x', 'y', 'z']]]) {
    const points = layout[key];
    const placed = new Set();
    const validPoint = (point) => {
      if (!point || !nodeIds.has(point.id) || placed.has(point.id)) return false;
      placed.add(point.id);
      return axes.every((axis) => isCoordinate(point[axis]));
    };
    if (!Array.isArray(points) || !points.every(validPoint)) {
      messages.push(`Invalid saved layout coordinates: ${key}.`);
    }
  }
  return messages;
}

function nodeTypeIsValid(type) {
  return (
    typeof type.label === 'string' &&
    isColor(type.color) &&
    shapes.has(type.shape) &&
    (type.size === undefined || isNodeSize(type.size)) &&
    (type.visual === undefined || isValidVisual(type.visual))
  );
}

function edgeTypeIsValid(type) {
  return typeof type.label === 'string' && isColor(type.color) && typeof type.directed === 'boolean';
}

function appearanceIsValid(appearance) {
  return (
    isPlainObject(appearance) &&
    Object.keys(appearance).every((key) => appearanceKeys.has(key)) &&
    (appearance.visual === undefined || isValidVisual(appearance.visual)) &&
    (appearance.size === undefined || isNodeSize(appearance.size)) &&
    (appearance.shape === undefined || shapes.has(appearance.shape)) &&
    (appearance.color === undefined || isColor(appearance.color))
  );
}

function attachmentsKnown(item, attachmentIds) {
  return Array.isArray(item.attachmentIds) && item.attachmentIds.every((id) => attachmentIds.has(id));
}

function nodeMessages(node, nodeTypeIds, attachmentIds) {
  const messages = [];
  const { id } = node;
  if (
    !nodeTypeIds.has(node.typeId) ||
    !hasText(node.label) ||
    typeof node.notes !== 'string' ||
    !isPlainObject(node.properties)
  ) {
    messages.push(`Invalid node: ${id}.`);
  } else if (
    Object.entries(node.properties).some(([name, value]) => name.trim() === '' || typeof value !== 'string')
  ) {
    messages.push(`Invalid details on node: ${id}.`);
  }
  if (node.appearance !== undefined && !appearanceIsValid(node.appearance)) {
    messages.push(`Invalid appearance on node: ${id}.`);
  }
  if (!attachmentsKnown(node, attachmentIds)) messages.push(`Node ${id} refers to a missing attachment.`);
  return messages;
}

function edgeMessages(edge, edgeTypeIds, nodeIds, attachmentIds) {
  const messages = [];
  if (
    !edgeTypeIds.has(edge.typeId) ||
    !nodeIds.has(edge.sourceId) ||
    !nodeIds.has(edge.targetId) ||
    typeof edge.notes !== 'string' ||
    typeof edge.status !== 'string'
  ) {
    messages.push(`Invalid edge: ${edge.id}.`);
  }
  if (!attachmentsKnown(edge, attachmentIds)) messages.push(`Edge ${edge.id} refers to a missing attachment.`);
  return messages;
}

function transcriptReferenceIsValid(attachment, attachments) {
  const transcript = firstWithId(attachments, attachment.transcriptId);
  return (
    typeof attachment.mime === 'string' &&
    attachment.mime.startsWith('audio/') &&
    transcript !== undefined &&
    transcript !== attachment &&
    transcript.mime === 'application/json' &&
    transcript.transcriptId === undefined
  );
}

function attachmentMessages(attachments) {
  const messages = [];
  const earlierPaths = new Set();
  for (const attachment of attachments) {
    const { id, path } = attachment;
    if (
      !isAssetPath(path) ||
      earlierPaths.has(path) ||
      typeof attachment.name !== 'string' ||
      typeof attachment.mime !== 'string' ||
      typeof attachment.source !== 'string' ||
      (attachment.caption !== undefined && typeof attachment.caption !== 'string')
    ) {
      messages.push(`Invalid attachment: ${id}.`);
    }
    earlierPaths.add(path);
    if (attachment.description !== undefined && typeof attachment.description !== 'string') {
      messages.push(`Invalid attachment description: ${id}.`);
    }
    if (attachment.transcriptId !== undefined && !transcriptReferenceIsValid(attachment, attachments)) {
      messages.push(`Invalid transcript reference: ${id}.`);
    }
  }
  return messages;
}

/**
 * Every problem of a graph document, as messages in a fixed order; empty when it is valid.
 * Accepts any value.
 */
export function validateGraph(document) {
  const structure = structureMessages(document);
  if (structure.length) return structure;
  const ids = idMessages(document);
  if (ids.length) return ids;

  const idSet = (key) => new Set(document[key].map((item) => item.id));
  const nodeTypeIds = idSet('nodeTypes');
  const edgeTypeIds = idSet('edgeTypes');
  const nodeIds = idSet('nodes');
  const attachmentIds = idSet('attachments');

  const messages = [
    ...validateTimeline(document),
    ...navigationMessages(document),
    ...layoutMessages(document, nodeIds),
  ];
  if (document.nodeTypes.length === 0 || document.edgeTypes.length === 0) {
    messages.push('At least one node type and one edge type are required.');
  }
  for (const type of document.nodeTypes) {
    if (!nodeTypeIsValid(type)) messages.push(`Invalid node type: ${type.id}.`);
  }
  for (const type of document.edgeTypes) {
    if (!edgeTypeIsValid(type)) messages.push(`Invalid edge type: ${type.id}.`);
  }
  for (const node of document.nodes) messages.push(...nodeMessages(node, nodeTypeIds, attachmentIds));
  for (const edge of document.edges) messages.push(...edgeMessages(edge, edgeTypeIds, nodeIds, attachmentIds));
  messages.push(...attachmentMessages(document.attachments));
  return messages;
}
