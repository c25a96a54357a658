// The studio page's script entry, bundled into app.js: creates the one view engine, wires the
// page's click delegation, and shows the built-in example. The header, sidebar, editors and the
// library's restore and autosave join this start-up as their modules arrive.

import { newGraph, createDemoLoader, touchGraph } from '../shared/model.js';
import { createGraphView } from '../shared/view/create-view.js';
import { createAutoLayout, initialLayoutOptions, layoutUnavailable } from './auto-layout.js';
import { assetURL, demoAsset } from './bridge.js';
import { loadGraph } from './load-graph.js';
import { dragNode } from './node-drag.js';

const page = globalThis.document;
const shell = globalThis.vantrelShell;

const studio = {
  graphAssets: new Map(),
  changeCount: 0,
  layoutOptions: initialLayoutOptions(),
  markChanged() {
    studio.changeCount += 1;
    touchGraph(view.state.graph);
  },
  renderAll(full) {
    if (full) view.renderGraph();
    else view.highlightGraph();
    renderCanvasState();
  },
};

const hooks = {
  canEdit: () => true,
  onChanged: () => studio.markChanged(),
};

const view = createGraphView({
  graph: newGraph(),
  attachments: {
    url: (attachment) => {
      const record = studio.graphAssets.get(attachment.path);
      return record && shell ? assetURL(shell, record) : null;
    },
  },
  hooks,
});
hooks.onNodeDrag = dragNode(view);

const autoLayout = createAutoLayout(view, studio);

// The parts of the canvas that follow the open graph: the empty-graph hint and the layout button.
function renderCanvasState() {
  const { state } = view;
  const empty = page.getElementById('empty-graph');
  if (empty) empty.hidden = state.graph.nodes.length > 0 || state.presentationMode;
  const layoutButton = page.querySelector('[data-action="auto-layout"]');
  if (layoutButton) layoutButton.disabled = layoutUnavailable(state);
}

const studioActions = {
  'auto-layout': () => autoLayout.openAutoLayout(),
  'close-dialog': () => page.getElementById('editor-dialog').close(),
};

page.addEventListener('click', (event) => {
  const element = event.target.closest?.('[data-action]');
  if (!element || element.disabled) return;
  const action = element.getAttribute('data-action');
  if (view.handleAction(action, element)) return;
  studioActions[action]?.(element);
});

const demoLoader = createDemoLoader(page, { demoAsset });
const example = demoLoader.graph();
loadGraph(view, studio, example, demoLoader.assets(example));
