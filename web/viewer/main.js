// The viewer page's start-up, the last code of the page's one inline script: reads the embedded
// presentation, checks it, shows it read-only in the view engine with the layout it was saved
// with and starts its presentation plan. Any failure on the way leaves the page showing
// "Could not open presentation" with the reason, and nothing further runs.

import { graphErrorText, validateGraph } from '../shared/validation.js';
import { createGraphView } from '../shared/view/create-view.js';
import { bindDescriptionDialog } from '../shared/view/description-dialog.js';
import { positionMap } from '../shared/model.js';
import { readPresentationData, relativeAttachmentUrl, transcriptReader } from './presentation-data.js';

const page = globalThis.document;
const $ = (id) => page.getElementById(id);

function start() {
  const { graph, transcripts } = readPresentationData($('presentation-data').textContent);
  const messages = validateGraph(graph);
  if (messages.length > 0) throw new Error(graphErrorText(messages));

  let view = null;
  let refreshDescription = () => {};
  const renderHeader = () => {
    const { state } = view;
    const title = state.graph.graph.title;
    const heading = $('case-title');
    heading.textContent = title;
    heading.title = title;
    refreshDescription();
    $('empty-case').hidden = state.graph.nodes.length > 0;
    for (const mode of ['2d', '3d']) {
      page.querySelector(`.case-tools [data-action="view-${mode}"]`).setAttribute('aria-pressed', String(state.viewMode === mode));
    }
    view.renderNavigation();
  };

  view = createGraphView({
    graph,
    // Opened from file://, the browser types each file beside the page by its name.
    attachments: { url: relativeAttachmentUrl, transcript: transcriptReader(transcripts), filesTypedByName: true },
    hooks: {
      onHeader: renderHeader,
      isDialogOpen: () => $('graph-description-dialog').open,
    },
  });
  const { state } = view;
  refreshDescription = bindDescriptionDialog(() => state.graph.graph);

  state.presentationMode = true;
  state.positions = positionMap(graph.layout?.positions2d, ['x', 'y']);
  state.graph3dPositions = positionMap(graph.layout?.positions3d, ['x', 'y', 'z']);
  state.viewMode = graph.layout?.mode === '3d' ? '3d' : '2d';

  $('app').addEventListener('click', (event) => {
    const button = event.target.closest?.('[data-action]');
    if (!button || button.disabled) return;
    view.handleAction(button.getAttribute('data-action'), button);
  });

  view.showViewMode();
  renderHeader();
  view.renderGraph();
  // Nodes stay where the first render placed them; stored positions are fixed points there.
  state.simulation?.stop();
  view.captureLayout();

  if ((graph.navigation?.steps?.length ?? 0) > 0) {
    view.openNavigation();
    view.visitNavigation(0);
  }

  globalThis.addEventListener('pagehide', () => view.clearAudioPlayers($('preview-content')));
}

try {
  start();
} catch (error) {
  $('case-title').textContent = 'Could not open presentation';
  const empty = $('empty-case');
  empty.hidden = false;
  const text = empty.querySelector('p') ?? empty;
  text.textContent = error?.message ?? String(error);
}
