// Entry of the engine test page's bundle (built with esbuild by view-engine.test.mjs and served
// in place of app.js beside the real studio markup): one view engine whose hooks record every
// call, and a loader that shows any document the test hands in.
import { createGraphView } from '../../shared/view/create-view.js';

const calls = [];
const record = (name) => (...args) => {
  calls.push(name);
  return undefined;
};
const hooks = {
  canEdit: () => globalThis.engineTest.editable,
  onPause: record('onPause'),
  onClearDetails: record('onClearDetails'),
  onSelection: record('onSelection'),
  onTimelineRender: record('onTimelineRender'),
  onTimelineSeek: (position) => calls.push(`onTimelineSeek ${position}`),
  onChanged: record('onChanged'),
  onNodeDrag(pointer, event, svg) {
    calls.push('onNodeDrag');
    const { state } = view;
    const box = svg.getBoundingClientRect();
    const node = pointer.node;
    node.x = node.fx = (event.clientX - box.left - state.viewport.x) / state.viewport.k;
    node.y = node.fy = (event.clientY - box.top - state.viewport.y) / state.viewport.k;
    state.draw2DPositions();
  },
};

const view = createGraphView({ graph: { nodes: [], edges: [], nodeTypes: [], edgeTypes: [] }, attachments: { url: () => null }, hooks });

function load(graph) {
  const { state } = view;
  state.simulation?.stop();
  state.graph = graph;
  state.selection = null;
  state.positions = new Map((graph.layout?.positions2d ?? []).map(({ id, x, y }) => [id, { x, y }]));
  view.renderGraph();
  calls.length = 0;
}

document.addEventListener('click', (event) => {
  const element = event.target.closest?.('[data-action]');
  if (element) view.handleAction(element.getAttribute('data-action'), element);
});

globalThis.engineTest = { view, calls, load, editable: true, example: () => JSON.parse(document.getElementById('demo-graph').textContent) };
