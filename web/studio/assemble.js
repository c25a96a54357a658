// The studio's assembly in this page: the studio state, the native bridge over the page's shell,
// the one view engine with the studio's hooks, the description dialog, the autosave, and every
// part's operations and actions on the one studio record, with the page's click dispatchers. It
// renders and restores nothing; the page's start-up does that after it (main.js).

import { createDemoLoader, newGraph } from '../shared/model.js';
import { parseTranscript } from '../shared/transcript.js';
import { createGraphView } from '../shared/view/create-view.js';
import { bindDescriptionDialog } from '../shared/view/description-dialog.js';
import { createAutoLayout } from './auto-layout.js';
import { createNativeBridge } from './bridge.js';
import { bindAppDispatcher, bindEditorDialogDispatcher, createActionTable } from './dispatch.js';
import { checkPortablePaths, presentationName } from './export-names.js';
import { renderHeader } from './header.js';
import { createDrawingRender } from './drawing-inputs.js';
import { dragNode } from './node-drag.js';
import { installEditors } from './editors/install.js';
import { createSaving } from './saving.js';
import { bindSearch, createSidebar, setSidebarCollapsed, sidebarCollapsed } from './sidebar.js';
import { createStudioState } from './studio-state.js';
import { installTypes } from './types-dialog.js';
import { installAttachments } from './attachments/install.js';
import { installLibraryScreens } from './library/install.js';
import { installTimeline } from './timeline/install.js';
import { installExportDialog } from './export/install.js';
import { installAiStarter } from './ai-starter/install.js';
import { installPresentation } from './presentation.js';
import { installPlanning } from './planning/install.js';

/**
 * Builds the studio record { studio, bridge, demoLoader, ops, appActions, dialogActions, view,
 * autosave } over `globalThis.document` and `globalThis.vantrelShell`.
 */
export function assembleStudio() {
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
      app.ops.renderDetails();
    },
    onHeader: () => app.ops.renderHeader(),
    onChanged: () => app.ops.markChanged(),
    beforeNavigate: () => app.ops.submitOpenDetails(),
    onPause: () => app.ops.pauseTimeline(),
    onTimelineRender: () => app.ops.renderTimeline(),
    onTimelineClose: () => app.ops.closeTimeline(),
    onTimelineSeek: (position) => app.ops.seekTimeline(position),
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
      app.ops.pauseTimeline();
      app.ops.renderTimeline();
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
      app.ops.renderDetails();
      view.renderPreview();
      drawGraph(full);
      if (view.state.timelineActive) app.ops.refreshTimeline(true);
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

  return app;
}
