// The library screens' part of the studio: the header actions that open the saved graphs, the
// new-graph choices and the import, the actions of those screens in the general dialog, and its
// Escape key while a deletion awaits confirmation.

import { newGraph, timelineDemo } from '../../shared/model.js';
import { importGraphFolder, loadTemplate, openNewGraphDialog } from './new-graph.js';
import { cancelDeleteGraph, confirmDeleteGraph, deleteSavedGraph, editorDialog, openLocalGraph, openSavedGraphs } from './saved-graphs.js';
import { runGuarded } from './run-guarded.js';

/**
 * Adds runGuarded(task), openSavedGraphs(), openNewGraphDialog(), loadTemplate(document,
 * timeline), importGraphFolder() and onEditorDialogCancel(event) to `app.ops` and registers the
 * library actions.
 */
export function installLibraryScreens(app) {
  Object.assign(app.ops, {
    runGuarded: (task) => runGuarded(app, task),
    openSavedGraphs: () => openSavedGraphs(app),
    openNewGraphDialog: () => openNewGraphDialog(app),
    loadTemplate: (document, timeline) => loadTemplate(app, document, timeline),
    importGraphFolder: () => importGraphFolder(app),
    // Escape on the delete question goes back to the list; otherwise the dialog closes.
    onEditorDialogCancel(event) {
      const { body } = editorDialog(app);
      if (!app.studio.pendingDeletion || !body.querySelector('[data-action="confirm-delete-graph"]')) return;
      event.preventDefault();
      cancelDeleteGraph(app);
    },
  });

  app.appActions.register({
    'saved-graphs': () => openSavedGraphs(app),
    'new-graph': () => openNewGraphDialog(app),
    'open-graph': () => importGraphFolder(app),
  });
  app.dialogActions.register({
    'open-local-graph': (button) => openLocalGraph(app, button.getAttribute('data-id')),
    'delete-local-graph': (button) => confirmDeleteGraph(app, button.getAttribute('data-id')),
    'cancel-delete-graph': () => cancelDeleteGraph(app),
    'confirm-delete-graph': () => deleteSavedGraph(app),
    'create-blank': () => loadTemplate(app, newGraph()),
    'create-sample': () => loadTemplate(app, app.demoLoader.graph()),
    'create-timeline-demo': () => loadTemplate(app, timelineDemo(newGraph), true),
  });
}
