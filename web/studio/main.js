// The studio page's script entry, bundled into app.js. Start-up, in order: the studio state and
// the one view engine, the description dialog, the autosave, the page's listeners, a first render
// of the blank graph, the restore of the last saved graph while the page is inert, and last the
// close protection.

import { createDemoLoader, newGraph } from '../shared/model.js';
import { parseTranscript } from '../shared/transcript.js';
import { validateGraph, graphErrorText } from '../shared/validation.js';
import { createGraphView } from '../shared/view/create-view.js';
import { bindDescriptionDialog } from '../shared/view/description-dialog.js';
import { createAutoLayout } from './auto-layout.js';
import { createNativeBridge } from './bridge.js';
import { guardClose } from './close-guard.js';
import { bindAppDispatcher, bindEditorDialogDispatcher, createActionTable } from './dispatch.js';
import { checkPortablePaths, presentationName } from './export-names.js';
import { renderHeader } from './header.js';
import { loadGraph } from './load-graph.js';
import { createDrawingRender } from './drawing-inputs.js';
import { dragNode } from './node-drag.js';
import { installEditors } from './editors/install.js';
import { createSaving } from './saving.js';
import { bindSearch, createSidebar, setSidebarCollapsed, sidebarCollapsed } from './sidebar.js';
import { createStudioState, setInert } from './studio-state.js';
import { installTypes } from './types-dialog.js';
import { installAttachments } from './attachments/install.js';
import { installLibraryScreens } from './library/install.js';
import { installTimeline } from './timeline/install.js';
import { installExportDialog } from './export/install.js';
import { installAiStarter } from './ai-starter/install.js';
import { installPresentation } from './presentation.js';
import { installPlanning } from './planning/install.js';

const page = globalThis.document;
const bridge = createNativeBridge(globalThis.vantrelShell, { presentationName, checkPortablePaths });
const studio = createStudioState();
const demoLoader = createDemoLoader(page, bridge);
const firstGraph = newGraph();
studio.graphAssets = demoLoader.assets(firstGraph);

// The studio record every module works through: engine, state, bridge, operations, actions.
const app = { studio, bridge, demoLoader, ops: {}, appActions: createActionTable(), dialogActions: createActionTable() };

const openDialogs = '#detail-dialog[open], #editor-dialog[open], #graph-description-dialog[open], #planning-dialog[open], #export-dialog[open], dialog.icon-picker[open]';
const hooks = {
  canEdit: () => true,
  onClearDetails: () => {
    studio.detailsOpen = false;
  },
  onSelection: () => {
    app.ops.renderSidebar();
    app.ops.renderDetails?.();
  },
  onHeader: () => app.ops.renderHeader(),
  onChanged: () => app.ops.markChanged(),
  beforeNavigate: () => app.ops.submitOpenDetails?.() ?? true,
  onPause: () => app.ops.pauseTimeline?.(),
  onTimelineRender: () => app.ops.renderTimeline?.(),
  onTimelineClose: () => app.ops.closeTimeline?.(),
  onTimelineSeek: (position) => app.ops.seekTimeline?.(position),
  detailAction: () => '<button class="text-button" type="button" data-action="open-details">Edit details ↗</button>',
  isDialogOpen: () => page.querySelector(openDialogs) !== null,
};

app.view = createGraphView({
  graph: firstGraph,
  attachments: {
    url: (attachment) => app.ops.attachmentUrl(attachment),
    allowExternalOpen: false,
    async transcript(attachment) {
      const record = studio.graphAssets.get(attachment?.path);
      if (!record) throw new Error('Transcript file is missing. Replace the transcript in Edit details.');
      return parseTranscript(await bridge.readText(record));
    },
  },
  hooks,
});
const { view } = app;
hooks.onNodeDrag = dragNode(view);

app.ops.refreshDescription = bindDescriptionDialog(
  () => view.state.graph.graph,
  () => {
    app.ops.pauseTimeline?.();
    app.ops.renderTimeline?.();
  },
);

const drawGraph = createDrawingRender(view);
const saving = createSaving(app);
app.autosave = saving.autosave;
const autoLayout = createAutoLayout(app);
Object.assign(app.ops, {
  markChanged: saving.markChanged,
  saveNow: saving.saveNow,
  renderHeader: () => renderHeader(app),
  renderSidebar: createSidebar(view),
  renderAll(full = true) {
    app.ops.renderHeader();
    app.ops.renderSidebar();
    app.ops.renderDetails?.();
    view.renderPreview?.();
    drawGraph(full);
    if (view.state.timelineActive) app.ops.refreshTimeline?.(true);
  },
});

app.appActions.register({
  'toggle-sidebar': () => setSidebarCollapsed(!sidebarCollapsed()),
  'save-graph': () => app.ops.saveNow(),
  'auto-layout': () => autoLayout.openAutoLayout(),
});
app.dialogActions.register({ 'close-dialog': () => page.getElementById('editor-dialog').close() });
installEditors(app);
installAttachments(app);
installLibraryScreens(app);
installTypes(app);
installTimeline(app);
installExportDialog(app);
installAiStarter(app);
installPresentation(app);
installPlanning(app);

bindAppDispatcher(app);
bindEditorDialogDispatcher(app);
bindSearch(view, () => app.ops.renderSidebar());
globalThis.addEventListener('beforeunload', (event) => {
  if (!studio.isDirty) return;
  event.preventDefault();
  event.returnValue = '';
});
page.addEventListener('visibilitychange', () => {
  if (page.visibilityState !== 'hidden') return;
  app.ops.pauseTimeline?.();
  app.ops.refreshTimeline?.();
  if (studio.isDirty) app.autosave.flush();
});
globalThis.addEventListener('pagehide', () => {
  app.ops.pauseTimeline?.();
  if (studio.isDirty) app.autosave.flush();
});

app.ops.renderAll();

async function restoreLastGraph() {
  const restoreMark = studio.changeCount;
  setInert(studio, true);
  try {
    const answer = await bridge.restoreGraph();
    if (answer === null || studio.changeCount !== restoreMark) return;
    const messages = validateGraph(answer.graph);
    if (messages.length > 0) throw new Error(graphErrorText(messages));
    loadGraph(app, answer.graph, answer.assets);
    if (answer.recovery) view.notify(answer.recovery, false, 15_000);
  } catch (error) {
    view.notify(`Could not restore the last saved graph: ${error?.message ?? error}`, true);
  } finally {
    setInert(studio, false);
  }
}
restoreLastGraph();

page.querySelector('[data-action="export-editable"] small').textContent =
  'Back up the last saved version in a new folder. Unsaved edits are not included.';
bridge.protectClose(() => guardClose(app)).catch((error) => {
  setInert(studio, true);
  view.notify(`Could not enable safe application closing: ${error?.message ?? error}`, true);
});
