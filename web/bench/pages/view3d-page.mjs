// The real 3D view in the benchmark: the studio's view engine over the studio markup, switched to
// 3D and rendering the synthetic document through renderGraph(), with its label loop running.
import { createGraphView } from '../../shared/view/create-view.js';
import { installSceneBench } from './scene-frames.mjs';

const empty = { nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] };
const view = createGraphView({ graph: empty, attachments: { url: () => null }, hooks: {} });

installSceneBench((graph) => {
  const { state } = view;
  state.graph = graph;
  state.viewMode = '3d';
  view.showViewMode();
  view.renderGraph();
  return { scene: state.graph3d, objects: () => state.graph3dMeshes.size };
});
