// The bare page of the benchmark: the same document, forces and SVG elements as the 2D view
// (same classes, so the studio style sheet styles them alike), built once and moved each tick by
// direct setAttribute calls and nothing else. It is the floor the view's drawing is held to.
import { forceSimulation2d, seedPosition } from '../../shared/layouts.js';
import { labelLines } from '../../shared/view/labels.js';
import { fitViewport } from '../../shared/view/viewport.js';
import { installFrameBench, nodeSize, simulationLinks } from './frame-driver.mjs';

const svgNamespace = 'http://www.w3.org/2000/svg';
const warmUpTicks = 90;
const shapePaint = { stroke: '#d4e8e1', 'stroke-opacity': '.33', 'stroke-width': '1.5' };

function element(tag, attributes) {
  const made = document.createElementNS(svgNamespace, tag);
  for (const name in attributes) made.setAttribute(name, attributes[name]);
  return made;
}

function glyph(shape, color, size) {
  const paint = { fill: color, ...shapePaint, transform: `scale(${size / 15})` };
  if (shape === 'diamond') return element('path', { d: 'M 0 -17 L 17 0 L 0 17 L -17 0 Z', ...paint });
  if (shape === 'square') return element('rect', { x: -15, y: -15, width: 30, height: 30, rx: 5, ...paint });
  return element('circle', { r: 15, ...paint });
}

function nodeGroup(node, type, size) {
  const group = element('g', { class: 'graph-node' });
  group.append(element('circle', { class: 'halo', r: size * 1.6, stroke: type.color }));
  group.append(glyph(type.shape, type.color, size));
  group.append(element('circle', { r: 4, fill: '#ffffff', opacity: '.8', 'pointer-events': 'none' }));
  const text = element('text', { 'text-anchor': 'middle', y: (size * 17) / 15 + 12 });
  labelLines(node.label).forEach((line, index) => {
    const span = element('tspan', { x: 0, dy: index === 0 ? 0 : 14 });
    span.textContent = line;
    text.append(span);
  });
  group.append(text);
  return group;
}

function linkGroup(type) {
  const group = element('g', { class: 'graph-edge' });
  const line = element('line', { class: 'line', stroke: type.color });
  const hit = element('line', { class: 'hit' });
  group.append(line, hit);
  const arrow = type.directed ? element('path', { fill: type.color }) : null;
  if (arrow) group.append(arrow);
  const label = element('text', { class: 'edge-label', 'text-anchor': 'middle' });
  label.textContent = type.label;
  group.append(label);
  return { group, line, hit, arrow, label };
}

function arrowPath(sx, sy, tx, ty, gap) {
  const dx = tx - sx;
  const dy = ty - sy;
  const length = Math.hypot(dx, dy) || 1;
  const ux = dx / length;
  const uy = dy / length;
  const tipX = tx - ux * gap;
  const tipY = ty - uy * gap;
  const baseX = tipX - ux * 10;
  const baseY = tipY - uy * 10;
  return `M ${tipX} ${tipY} L ${baseX - uy * 4} ${baseY + ux * 4} L ${baseX + uy * 4} ${baseY - ux * 4} Z`;
}

installFrameBench((graph) => {
  const viewport = document.getElementById('graph-viewport');
  viewport.replaceChildren();
  const types = new Map(graph.nodeTypes.map((type) => [type.id, type]));
  const edgeTypes = new Map(graph.edgeTypes.map((type) => [type.id, type]));
  const nodes = graph.nodes.map((node, index) => ({ ...node, ...seedPosition(index) }));
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const sizeOf = (node) => nodeSize(node, types.get(node.typeId));

  const links = graph.edges.map((edge) => {
    const parts = linkGroup(edgeTypes.get(edge.typeId));
    viewport.append(parts.group);
    const target = byId.get(edge.targetId);
    return { ...parts, source: byId.get(edge.sourceId), target, gap: (sizeOf(target) * 17) / 15 + 6 };
  });
  const groups = nodes.map((node) => {
    const group = nodeGroup(node, types.get(node.typeId), sizeOf(node));
    viewport.append(group);
    return group;
  });

  function draw() {
    for (let i = 0; i < nodes.length; i += 1) groups[i].setAttribute('transform', `translate(${nodes[i].x} ${nodes[i].y})`);
    for (const { line, hit, arrow, label, source, target, gap } of links) {
      line.setAttribute('x1', source.x);
      line.setAttribute('y1', source.y);
      line.setAttribute('x2', target.x);
      line.setAttribute('y2', target.y);
      hit.setAttribute('x1', source.x);
      hit.setAttribute('y1', source.y);
      hit.setAttribute('x2', target.x);
      hit.setAttribute('y2', target.y);
      if (arrow) arrow.setAttribute('d', arrowPath(source.x, source.y, target.x, target.y, gap));
      label.setAttribute('x', (source.x + target.x) / 2);
      label.setAttribute('y', (source.y + target.y) / 2 - 8);
    }
  }

  const simulation = forceSimulation2d(nodes, simulationLinks(graph), (node) => Math.max(59, sizeOf(node) + 44));
  simulation.stop();
  simulation.tick(warmUpTicks);
  draw();
  const host = document.getElementById('graph-host');
  const { x, y, k } = fitViewport(nodes, host.clientWidth, host.clientHeight);
  viewport.setAttribute('transform', `translate(${x} ${y}) scale(${k})`);
  return { simulation, draw, nodes };
});
