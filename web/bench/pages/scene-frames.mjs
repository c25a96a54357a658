// The page side of the 3D frame benchmark, shared by every page: `sceneBench.load(nodeCount)`
// builds the synthetic document, lets the page build its 3D scene over it and waits until every
// node object exists and the first fit is over; `sceneBench.frames(count)` reheats the layout
// (so that every measured frame moves every node alike on every page), frames the camera the same
// way everywhere, and waits that many animation frames, answering their mean interval. Opened with
// `?nodes=N&links=L` in its address, a page loads that size at once.
// Each page's `prepare(graph, nodes)` answers { scene, objects() } for the 3d-force-graph instance.
import { layoutNode3d } from '../../shared/view/scene-math.js';
import { syntheticGraph } from './synthetic-graph.mjs';

const settleMs = 1600;
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

/** The document's 3D start nodes, as the view seeds them (no stored positions). */
export function startNodes(graph) {
  return graph.nodes.map((node, index) => layoutNode3d(node, index, undefined, undefined));
}

/** The links of the document as the view hands them to the scene. */
export function sceneLinks(graph) {
  return graph.edges.map((edge) => ({ id: edge.id, source: edge.sourceId, target: edge.targetId }));
}

export function installSceneBench(prepare) {
  let current = null;

  async function load(nodeCount, linkCount) {
    const graph = syntheticGraph(nodeCount, linkCount);
    current = prepare(graph);
    const started = performance.now();
    while (current.objects() < nodeCount) await nextFrame();
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, settleMs - (performance.now() - started))));
    const host = document.getElementById('graph-host');
    return { objects: current.objects(), host: [host.clientWidth, host.clientHeight] };
  }

  async function frames(count) {
    const { scene } = current;
    scene.d3ReheatSimulation();
    scene.zoomToFit(0, 70);
    await nextFrame();
    const first = await nextFrame();
    let last = first;
    for (let i = 0; i < count; i += 1) last = await nextFrame();
    const labels = document.querySelectorAll('#graph-3d-labels > :not([hidden])').length;
    return { interval: (last - first) / count, labels };
  }

  globalThis.sceneBench = { load, frames };
  // Opened as <page>.html?nodes=N&links=L (a desktop benchmark's bare window), it loads at once.
  const asked = new URLSearchParams(location.search);
  if (Number(asked.get('nodes')) > 0) load(Number(asked.get('nodes')), Number(asked.get('links')));
}
