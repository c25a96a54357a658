// The fair bare page of the scale benchmark: the studio markup and style sheet with, in
// `#graph-viewport`, the same groups, elements and attributes per link and node as the studio's 2D
// view draws after a highlight (data-id, tabindex, role, aria-label, opacity; halo, glyph, dot and
// label lines, each holding right-to-left text isolated in its own direction), placed at the document's stored layout and fitted, and the same gestures as the
// studio (background pan, wheel zoom about the pointer, node drag with pointer capture) written
// straight to the attributes that change: the viewport transform, or the dragged node and its
// links. The sidebar shows the studio's filter lists and node rows, written once, so that the
// page shows what the studio shows (a scrolling list has its own cost in WebKit: its scrollbar
// fades in and out). Nothing else runs. `scaleBench.open(nodeCount, script)` draws the benchmark document.
import { defaultNodeSize, resolveAppearance } from '../../shared/model.js';
import { needsIsolation, svgElement } from '../../shared/dom.js';
import { textDirection } from '../../shared/text-direction.js';
import { nodeGlyph, nodeSymbolHtml } from '../../shared/visuals.js';
import { entityRowHtml, filterListHtml } from '../../studio/sidebar.js';
import { labelLines } from '../../shared/view/labels.js';
import { arrowHeadPath, fitViewport, wheelScale, zoomAbout } from '../../shared/view/viewport.js';
import { scaleGraph } from './scale-graph.mjs';

const svg = document.getElementById('graph-svg');
const viewport = document.getElementById('graph-viewport');
const host = document.getElementById('graph-host');
let view = { x: 0, y: 0, k: 1 };
let nodesById = new Map();
let pointer = null;

const shown = { tabindex: 0, role: 'button', 'aria-hidden': 'false', opacity: '1' };

function nodeGroup(node, type) {
  const appearance = resolveAppearance(node, type);
  const { size } = appearance;
  const group = svgElement('g', { class: 'graph-node', 'data-id': node.id, ...shown, 'aria-label': `${node.label}, ${type.label}` });
  group.append(svgElement('circle', { class: 'halo', r: size * 1.6, stroke: appearance.color }));
  const glyph = nodeGlyph(appearance);
  glyph.setAttribute('transform', `scale(${size / defaultNodeSize})`);
  group.append(glyph);
  group.append(svgElement('circle', { r: 4, fill: '#ffffff', opacity: '.8', 'pointer-events': 'none' }));
  const text = svgElement('text', { 'text-anchor': 'middle', y: (size * 17) / 15 + 12 });
  labelLines(node.label).forEach((line, index) => {
    const span = svgElement('tspan', { x: 0, dy: index === 0 ? 0 : 14 });
    if (needsIsolation(line)) {
      span.setAttribute('direction', textDirection(line) || 'ltr');
      span.setAttribute('unicode-bidi', 'isolate');
    }
    span.textContent = line;
    text.append(span);
  });
  group.append(text);
  group.setAttribute('transform', `translate(${node.x} ${node.y})`);
  return { group, size };
}

function placeLink(link) {
  const { source, target } = link;
  for (const line of [link.line, link.hit]) {
    line.setAttribute('x1', source.x);
    line.setAttribute('y1', source.y);
    line.setAttribute('x2', target.x);
    line.setAttribute('y2', target.y);
  }
  link.arrow?.setAttribute('d', arrowHeadPath(source.x, source.y, target.x, target.y, link.gap));
  link.label.setAttribute('x', (source.x + target.x) / 2);
  link.label.setAttribute('y', (source.y + target.y) / 2 - 8);
}

function linkGroup(edge, type, source, target) {
  const group = svgElement('g', { class: 'graph-edge', 'data-id': edge.id, ...shown, 'aria-label': `${source.label} ${type.label} ${target.label}` });
  const line = svgElement('line', { class: 'line', stroke: type.color });
  const hit = svgElement('line', { class: 'hit' });
  group.append(line, hit);
  const arrow = type.directed ? svgElement('path', { fill: type.color }) : null;
  if (arrow) group.append(arrow);
  const label = svgElement('text', { class: 'edge-label', 'text-anchor': 'middle' });
  label.textContent = type.label;
  group.append(label);
  return { group, line, hit, arrow, label, source, target };
}

function applyViewport() {
  viewport.setAttribute('transform', `translate(${view.x} ${view.y}) scale(${view.k})`);
}

function writeSidebar(graph, nodeTypes) {
  document.getElementById('type-filters').innerHTML = filterListHtml(graph.nodeTypes, graph.nodes, 'all', 'data-filter', 'All nodes');
  document.getElementById('link-type-filters').innerHTML = filterListHtml(graph.edgeTypes, graph.edges, 'all', 'data-link-filter', 'All links');
  document.getElementById('entity-count').textContent = String(graph.nodes.length);
  document.getElementById('entity-list').innerHTML = graph.nodes
    .map((node) => {
      const type = nodeTypes.get(node.typeId);
      return entityRowHtml(node, type, nodeSymbolHtml(resolveAppearance(node, type)), '', false);
    })
    .join('');
}

function open(nodeCount, script = 'latin') {
  const graph = scaleGraph(nodeCount, { script });
  const nodeTypes = new Map(graph.nodeTypes.map((type) => [type.id, type]));
  const edgeTypes = new Map(graph.edgeTypes.map((type) => [type.id, type]));
  const stored = new Map(graph.layout.positions2d.map((point) => [point.id, point]));
  nodesById = new Map(graph.nodes.map((node) => [node.id, { ...node, x: stored.get(node.id).x, y: stored.get(node.id).y, links: [] }]));
  viewport.replaceChildren();
  const links = graph.edges.map((edge) => {
    const link = linkGroup(edge, edgeTypes.get(edge.typeId), nodesById.get(edge.sourceId), nodesById.get(edge.targetId));
    viewport.append(link.group);
    return link;
  });
  for (const node of nodesById.values()) {
    const { group, size } = nodeGroup(node, nodeTypes.get(node.typeId));
    node.group = group;
    node.gap = (size * 17) / 15 + 6;
    viewport.append(group);
  }
  for (const link of links) {
    link.gap = link.target.gap;
    link.source.links.push(link);
    link.target.links.push(link);
    placeLink(link);
  }
  view = fitViewport([...nodesById.values()], host.clientWidth, host.clientHeight);
  applyViewport();
  writeSidebar(graph, nodeTypes);
  return viewport.querySelectorAll('*').length;
}

function start(kind, event, node = null) {
  pointer = { kind, node, x: event.clientX, y: event.clientY, moved: false };
  svg.setPointerCapture(event.pointerId);
}

viewport.addEventListener('pointerdown', (event) => {
  const group = event.target.closest('.graph-node');
  if (!group) return;
  event.stopPropagation();
  event.preventDefault();
  start('node', event, nodesById.get(group.getAttribute('data-id')));
});
svg.addEventListener('pointerdown', (event) => {
  if (event.target.classList.contains('graph-background')) start('pan', event);
});
svg.addEventListener('pointermove', (event) => {
  if (!pointer) return;
  const dx = event.clientX - pointer.x;
  const dy = event.clientY - pointer.y;
  if (Math.abs(dx) + Math.abs(dy) > 2) pointer.moved = true;
  if (pointer.kind === 'pan') {
    view = { ...view, x: view.x + dx, y: view.y + dy };
    applyViewport();
  } else if (pointer.moved) {
    const box = svg.getBoundingClientRect();
    const node = pointer.node;
    node.x = (event.clientX - box.left - view.x) / view.k;
    node.y = (event.clientY - box.top - view.y) / view.k;
    node.group.setAttribute('transform', `translate(${node.x} ${node.y})`);
    for (const link of node.links) placeLink(link);
  }
  pointer.x = event.clientX;
  pointer.y = event.clientY;
});
for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
  svg.addEventListener(type, () => {
    pointer = null;
  });
}
svg.addEventListener(
  'wheel',
  (event) => {
    event.preventDefault();
    const box = svg.getBoundingClientRect();
    view = zoomAbout(view, { x: event.clientX - box.left, y: event.clientY - box.top }, wheelScale(view.k, event.deltaY));
    applyViewport();
  },
  { passive: false },
);

globalThis.scaleBench = { open };
// Opened as scale-bare.html?nodes=N (the desktop benchmark's bare window), it draws at once.
const asked = Number(new URLSearchParams(location.search).get('nodes'));
if (asked > 0) open(asked);
