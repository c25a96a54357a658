// The page side of the 2D frame benchmark, shared by every page: `frameBench.load(nodeCount)`
// builds the synthetic document and lets the page draw it once, `frameBench.frames(count)` runs
// that many animation frames, each one simulation tick followed by one draw (what the live
// simulation does on its own timer) and answers the mean frame interval and the mean time of the
// tick and of the draw call, and `frameBench.signature()` sums the node positions so the
// runner can check that every page simulated the same motion.
import { syntheticGraph } from './synthetic-graph.mjs';

// Alpha is put back before every tick, so the layout never cools and every frame moves every node.
const frameAlpha = 0.3;

/**
 * Installs `globalThis.frameBench` over the page's `prepare(graph)`, which draws the document and
 * answers { simulation, draw, nodes } with the simulation's own timer stopped.
 */
export function installFrameBench(prepare) {
  let current = null;

  function load(nodeCount) {
    current = prepare(syntheticGraph(nodeCount));
    const host = document.getElementById('graph-host');
    return {
      elements: document.getElementById('graph-viewport').querySelectorAll('*').length,
      host: [host.clientWidth, host.clientHeight],
    };
  }

  // The promise settles in one extra, empty frame, so the last measured frame has been styled,
  // laid out and painted before the runner reads the counters.
  function frames(count) {
    const { simulation, draw } = current;
    return new Promise((resolve) => {
      let left = count;
      let started = 0;
      let ticking = 0;
      let drawing = 0;
      const step = (time) => {
        if (left === count) started = time;
        if (left === 0) {
          resolve({ interval: (time - started) / count, tick: ticking / count, draw: drawing / count });
          return;
        }
        const before = performance.now();
        simulation.alpha(frameAlpha);
        simulation.tick();
        const ticked = performance.now();
        draw();
        ticking += ticked - before;
        drawing += performance.now() - ticked;
        left -= 1;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
  }

  function signature() {
    let sum = 0;
    for (const node of current.nodes) sum += node.x + node.y;
    return sum;
  }

  globalThis.frameBench = { load, frames, signature };
}

/** The links of the document as the 2D view hands them to the simulation. */
export function simulationLinks(graph) {
  return graph.edges.map((edge) => ({ ...edge, source: edge.sourceId, target: edge.targetId }));
}

/** The node's size as the view resolves it: its own, else its type's, else 15. */
export function nodeSize(node, type) {
  return node.appearance?.size ?? type?.size ?? 15;
}
