// Whether the window may close: never while an operation runs or an edit is open, and only once
// the open graph has been saved.

import { setInert } from './studio-state.js';

const editingDialogs = '#planning-dialog[open], dialog.icon-picker[open]';

/** The answer to a native close request: true lets the bridge destroy the window. */
export async function guardClose(app, page = globalThis.document) {
  const { view, studio, autosave } = app;
  if (studio.exporting || studio.busy || studio.appInert) {
    view.notify('Wait for the current operation to finish before closing.', true);
    return false;
  }
  const editor = page.getElementById('editor-dialog');
  if ((editor.open && page.getElementById('editor-form')) || page.querySelector(editingDialogs)) {
    view.notify('Save or cancel the open edit before closing the app.', true);
    return false;
  }
  if (!app.ops.submitOpenDetails()) return false;
  setInert(studio, true, page);
  try {
    return await autosave.flush();
  } finally {
    setInert(studio, false, page);
  }
}
