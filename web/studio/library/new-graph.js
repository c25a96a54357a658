// Starting another graph: the "Start a graph" dialog and its templates (a blank graph, the
// built-in example, the reveal-timeline demonstration), and the import of a graph folder. Each
// replaces the open graph through `runGuarded`.

import { mixedText } from '../../shared/mixed-text.js';
import { loadGraph } from '../load-graph.js';
import { runGuarded } from './run-guarded.js';
import { newGraphHtml } from './screens-markup.js';
import { editorDialog } from './saved-graphs.js';

/** Shows the "Start a graph" choices. */
export function openNewGraphDialog(app) {
  app.ops.pauseTimeline();
  app.ops.renderTimeline();
  const { dialog, body } = editorDialog(app);
  body.innerHTML = newGraphHtml(app.bridge.storageLabel);
  if (!dialog.open) dialog.showModal();
}

/**
 * Makes `document` the open graph as a new, unsaved graph (the autosave writes it as a new
 * project), with the built-in files it names; `timeline` starts the reveal timeline at its
 * beginning. A failure leaves the open graph as it was and is not reported.
 */
export async function loadTemplate(app, document, timeline = false) {
  const assets = app.demoLoader.assets(document);
  try {
    await runGuarded(app, async () => {
      editorDialog(app).dialog.close();
      loadGraph(app, document, assets, true, app.page ?? globalThis.document);
      if (timeline) {
        app.ops.seekTimeline(0);
        app.view.fitGraph();
      }
    });
  } catch {
    // A template is built here and cannot fail to load in a way the user could act on.
  }
}

/** Imports a graph folder chosen in the native folder dialog and opens it. */
export async function importGraphFolder(app) {
  const { bridge, view } = app;
  try {
    await runGuarded(app, async () => {
      const answer = await bridge.importGraph();
      if (answer === null) return;
      loadGraph(app, answer.graph, answer.assets, false, app.page ?? globalThis.document);
      view.notify(mixedText`Imported ${answer.graph.graph.title}. Saved on this computer.`);
    });
  } catch (error) {
    view.notify(`Could not import graph: ${error?.message ?? error}`, true);
  }
}
