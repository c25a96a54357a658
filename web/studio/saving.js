// How the open graph reaches the library: the one edit step, the autosave's snapshot and write,
// the status it reports, and the Save button.

import { graphErrorText, validateGraph } from '../shared/validation.js';
import { createAutosave } from './autosave.js';

/** The value an autosave writes: the validated document, copied, with its file records. */
export function saveSnapshot(view, graphAssets) {
  view.captureLayout();
  const graph = view.state.graph;
  const messages = validateGraph(graph);
  if (messages.length > 0) throw new Error(graphErrorText(messages));
  const missing = graph.attachments.find((attachment) => !graphAssets.has(attachment.path));
  if (missing) throw new Error(`Missing file: ${missing.name}. Remove or replace this attachment before saving.`);
  return { graph: JSON.parse(JSON.stringify(graph)), assets: new Map(graphAssets) };
}

/** The studio's autosave and its edit and save steps, over the studio record `app`. */
export function createSaving(app) {
  const { view, studio, bridge } = app;
  const autosave = createAutosave({
    snapshot: () => saveSnapshot(view, studio.graphAssets),
    write: ({ graph, assets }) => bridge.saveGraph(graph, assets),
    onStateChange({ dirty, status, error }) {
      studio.isDirty = dirty;
      studio.saveStatus = status;
      studio.saveErrorText = error ? `Could not save locally: ${error?.message ?? error}` : '';
      app.ops.renderHeader();
      if (error) view.notify(studio.saveErrorText, true);
    },
  });

  return {
    autosave,
    markChanged() {
      studio.changeCount += 1;
      view.state.graph.graph.updatedAt = new Date().toISOString();
      autosave.changed();
    },
    async saveNow() {
      if (await autosave.flush({ force: true })) view.notify('Saved on this computer.');
    },
  };
}
