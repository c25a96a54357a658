// The one gate of the operations that replace the open graph (open, import, templates): one at a
// time, never during an export, with the page inert, and only after the open graph's unsaved
// edits have been written.

import { setInert } from '../studio-state.js';

/**
 * Runs `task` unless another guarded operation or an export is running (then nothing happens).
 * Unsaved edits are saved first; when that save fails the task does not run (the autosave has
 * shown why). The returned promise rejects with the task's failure.
 */
export async function runGuarded(app, task) {
  const { studio } = app;
  if (studio.busy || studio.exporting) return;
  studio.busy = true;
  setInert(studio, true, app.page);
  try {
    if (studio.isDirty && !(await app.autosave.flush())) return;
    await task();
  } finally {
    studio.busy = false;
    setInert(studio, false, app.page);
  }
}
