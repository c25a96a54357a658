// The real 2D view in the benchmark: the studio's view engine over the studio markup, rendering
// the synthetic document through renderGraph(); the engine's own timer is stopped so the frame
// driver ticks and draws exactly as that timer would.
import { createGraphView } from '../../shared/view/create-view.js';
import { installFrameBench } from './frame-driver.mjs';

const empty = { nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] };
const view = createGraphView({ graph: empty, attachments: { url: () => null }, hooks: {} });

installFrameBench((graph) => {
  const { state } = view;
  state.simulation?.stop();
  state.graph = graph;
  state.selection = null;
  state.positions = new Map();
  view.renderGraph();
  state.simulation.stop();
  return { simulation: state.simulation, draw: () => state.draw2DPositions(), nodes: state.simNodes };
});
