// The simplest drawing of the benchmark, for scale: one circle per node and one line per link,
// moved by the same simulation as the 2D view, in the same page markup.
import { forceSimulation2d, seedPosition } from '../../shared/layouts.js';
import { fitViewport } from '../../shared/view/viewport.js';
import { installFrameBench, nodeSize, simulationLinks } from './frame-driver.mjs';

const svgNamespace = 'http://www.w3.org/2000/svg';
const warmUpTicks = 90;

function element(tag, attributes) {
  const made = document.createElementNS(svgNamespace, tag);
  for (const name in attributes) made.setAttribute(name, attributes[name]);
  return made;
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
    const line = element('line', { stroke: edgeTypes.get(edge.typeId).color, 'stroke-width': 1.7 });
    viewport.append(line);
    return { line, source: byId.get(edge.sourceId), target: byId.get(edge.targetId) };
  });
  const circles = nodes.map((node) => {
    const circle = element('circle', { r: sizeOf(node), fill: types.get(node.typeId).color });
    viewport.append(circle);
    return circle;
  });

  function draw() {
    for (let i = 0; i < nodes.length; i += 1) {
      circles[i].setAttribute('cx', nodes[i].x);
      circles[i].setAttribute('cy', nodes[i].y);
    }
    for (const { line, source, target } of links) {
      line.setAttribute('x1', source.x);
      line.setAttribute('y1', source.y);
      line.setAttribute('x2', target.x);
      line.setAttribute('y2', target.y);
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
