// The SVG of the 2D view: one group per link (drawn first, so nodes lie on top) and one per node,
// and the draw function that moves them. Drawing after the build touches only attributes.
// `drawingSource` is everything the groups are built from, so that an unchanged source can keep
// the groups it built.

import { defaultNodeSize, resolveAppearance } from '../model.js';
import { needsIsolation, svgElement } from '../dom.js';
import { textDirection } from '../text-direction.js';
import { nodeGlyph } from '../visuals.js';
import { labelLines } from './labels.js';
import { arrowHeadPath } from './viewport.js';

/**
 * One line of a node's label. The engines may lay the lines of one SVG text out as one paragraph
 * (WebKitGTK does), so that words of right-to-left script move between lines: a line that holds
 * any is isolated, in the direction of its own text, and is drawn as it would be alone.
 */
function labelLine(line, index) {
  const span = svgElement('tspan', { x: 0, dy: index === 0 ? 0 : 14 });
  if (needsIsolation(line)) {
    span.setAttribute('direction', textDirection(line) || 'ltr');
    span.setAttribute('unicode-bidi', 'isolate');
  }
  span.textContent = line;
  return span;
}

/** The group of one node: halo, glyph, centre dot for shapes, and the label lines. */
function nodeGroup(node, type, appearance) {
  const size = appearance.size;
  const group = svgElement('g', {
    class: 'graph-node',
    'data-id': node.id,
    tabindex: 0,
    role: 'button',
    'aria-label': `${node.label ?? ''}, ${type?.label ?? ''}`,
  });
  group.append(svgElement('circle', { class: 'halo', r: size * 1.6, stroke: appearance.color }));
  const glyph = nodeGlyph(appearance);
  glyph.setAttribute('transform', `scale(${size / defaultNodeSize})`);
  group.append(glyph);
  const kind = appearance.visual?.kind;
  if (kind !== 'icon' && kind !== 'image') {
    group.append(svgElement('circle', { r: 4, fill: '#ffffff', opacity: '.8', 'pointer-events': 'none' }));
  }
  const text = svgElement('text', { 'text-anchor': 'middle', y: (size * 17) / 15 + 12 });
  labelLines(node.label).forEach((line, index) => text.append(labelLine(line, index)));
  group.append(text);
  return group;
}

/** The group of one link: visible line, wide hit line, arrow head when directed, type label. */
function edgeGroup(edge, type, source, target) {
  const colour = type?.color ?? '';
  const group = svgElement('g', {
    class: 'graph-edge',
    'data-id': edge.id,
    tabindex: 0,
    role: 'button',
    'aria-label': [source?.label ?? '', type?.label ?? '', target?.label ?? ''].join(' '),
  });
  const line = svgElement('line', { class: 'line', stroke: colour });
  const hit = svgElement('line', { class: 'hit' });
  group.append(line, hit);
  let arrow = null;
  if (type?.directed === true) {
    arrow = svgElement('path', { fill: colour });
    group.append(arrow);
  }
  const label = svgElement('text', { class: 'edge-label', 'text-anchor': 'middle' });
  label.textContent = type?.label ?? '';
  group.append(label);
  return { group, line, hit, arrow, label };
}

/** Writes one end ('1' or '2') of the link's visible and hit lines. */
function setLineEnd({ line, hit }, end, { x, y }) {
  for (const each of [line, hit]) {
    each.setAttribute(`x${end}`, x);
    each.setAttribute(`y${end}`, y);
  }
}

/**
 * A text that changes whenever anything the groups are built from changes: each node's id, type,
 * label and own appearance, each link's id, ends and type, and every node and link type.
 * Positions are not part of it: drawing moves the groups.
 */
export function drawingSource(graph) {
  const parts = [JSON.stringify(graph.nodeTypes), JSON.stringify(graph.edgeTypes)];
  for (const node of graph.nodes) {
    parts.push(node.id, node.typeId, node.label, node.appearance === undefined ? '' : JSON.stringify(node.appearance));
  }
  parts.push('');
  for (const edge of graph.edges) parts.push(edge.id, edge.sourceId, edge.targetId, edge.typeId);
  return parts.join('\u0000');
}

/**
 * Builds every group into `viewport` for the layout nodes (document order) and returns the draw
 * function, which places the groups from the layout nodes and records each node's position, and
 * every group with its item's id for highlighting. A draw writes only what moved: a node group whose
 * layout node stands where it was last drawn keeps its transform, and a link is redrawn only when
 * one of its ends moved, so dragging one node touches that node and its links alone. Given a layout
 * node, a draw looks at that node and its links only (a drag, while nothing else moves). `rebind`
 * hands the drawing fresh layout nodes of the same ids in the same order, and the positions map to
 * record into, keeping every group as it stands.
 */
export function buildDrawing({ graph, layoutNodes, viewport, positions, typeOf, edgeTypeOf, afterDraw }) {
  const byId = new Map();
  for (const layoutNode of layoutNodes) if (!byId.has(layoutNode.id)) byId.set(layoutNode.id, layoutNode);

  // Every group in drawing order, for highlighting: links first, then nodes.
  const groups = [];
  const links = [];
  for (const edge of graph.edges) {
    const type = edgeTypeOf(edge);
    const source = byId.get(edge.sourceId);
    const target = byId.get(edge.targetId);
    const parts = edgeGroup(edge, type, source, target);
    viewport.append(parts.group);
    groups.push({ group: parts.group, id: edge.id, isNode: false });
    if (source && target) {
      const gap = (resolveAppearance(target, typeOf(target)).size * 17) / 15 + 6;
      // Where each end was last written (NaN until the first draw): a node drag rewrites only the
      // dragged node's ends of its links.
      links.push({ ...parts, source, target, gap, ends: { sx: NaN, sy: NaN, tx: NaN, ty: NaN } });
    }
  }

  // Where each node group was last drawn (NaN until its first draw, so that it is drawn then).
  const drawnAt = new Map();
  const nodes = layoutNodes.map((layoutNode) => {
    const type = typeOf(layoutNode);
    const group = nodeGroup(layoutNode, type, resolveAppearance(layoutNode, type));
    viewport.append(group);
    groups.push({ group, id: layoutNode.id, isNode: true });
    const drawn = { x: NaN, y: NaN, moved: true };
    drawnAt.set(layoutNode, drawn);
    return { layoutNode, group, drawn, links: [] };
  });
  // Each node's entry (with the links at it) by its layout node, for drawing one node.
  const entryOf = new Map(nodes.map((entry) => [entry.layoutNode, entry]));
  for (const link of links) {
    link.from = drawnAt.get(link.source);
    link.to = drawnAt.get(link.target);
    entryOf.get(link.source).links.push(link);
    if (link.target !== link.source) entryOf.get(link.target).links.push(link);
  }

  function rebind(fresh, freshPositions) {
    byId.clear();
    for (const layoutNode of fresh) if (!byId.has(layoutNode.id)) byId.set(layoutNode.id, layoutNode);
    entryOf.clear();
    fresh.forEach((layoutNode, index) => {
      nodes[index].layoutNode = layoutNode;
      entryOf.set(layoutNode, nodes[index]);
    });
    for (const link of links) {
      link.source = byId.get(link.source.id);
      link.target = byId.get(link.target.id);
    }
    positions = freshPositions;
  }

  function placeNode({ layoutNode, group, drawn }) {
    const { x, y } = layoutNode;
    drawn.moved = x !== drawn.x || y !== drawn.y;
    if (drawn.moved) {
      group.setAttribute('transform', `translate(${x} ${y})`);
      drawn.x = x;
      drawn.y = y;
    }
    const known = positions.get(layoutNode.id);
    if (known) {
      known.x = x;
      known.y = y;
    } else {
      positions.set(layoutNode.id, { x, y });
    }
  }

  function placeLink(link) {
    const { arrow, label, source, target, gap, ends } = link;
    if (source.x !== ends.sx || source.y !== ends.sy) {
      setLineEnd(link, '1', source);
      ends.sx = source.x;
      ends.sy = source.y;
    }
    if (target.x !== ends.tx || target.y !== ends.ty) {
      setLineEnd(link, '2', target);
      ends.tx = target.x;
      ends.ty = target.y;
    }
    if (arrow) arrow.setAttribute('d', arrowHeadPath(source.x, source.y, target.x, target.y, gap));
    label.setAttribute('x', (source.x + target.x) / 2);
    label.setAttribute('y', (source.y + target.y) / 2 - 8);
  }

  function draw(only = null) {
    const entry = only === null ? null : entryOf.get(only);
    if (entry) {
      placeNode(entry);
      if (entry.drawn.moved) for (const link of entry.links) placeLink(link);
    } else {
      for (const each of nodes) placeNode(each);
      for (const link of links) if (link.from.moved || link.to.moved) placeLink(link);
    }
    afterDraw();
  }

  return { draw, byId, groups, rebind };
}
