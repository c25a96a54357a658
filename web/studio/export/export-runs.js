// The two exports as the dialog runs them: the presentation ZIP (after a forced save) and the
// editable backup of the last saved revision. Each holds the page inert and the export flag for
// its whole run, feeds the native progress reports to the dialog, and ends in its result view.

import { exportCancelled } from '../bridge.js';
import { setInert } from '../studio-state.js';
import {
  backupDone,
  backupFailed,
  presentationDone,
  presentationFailed,
  progressDisplay,
  startText,
} from './export-texts.js';

// An operation of the page that must not be interrupted by an export.
const otherOperation = (studio) => studio.exporting || studio.busy || studio.appInert;

/** Starts an export run: flag, inert page, abort controller, and the progress view. */
function begin(app, dialog, kind) {
  const { studio } = app;
  studio.exporting = true;
  setInert(studio, true, app.page ?? globalThis.document);
  studio.exportController = new AbortController();
  dialog.start(startText(kind));
  return studio.exportController.signal;
}

/** Ends an export run by any path. */
function end(app, dialog) {
  const { studio } = app;
  studio.exportController = null;
  studio.exporting = false;
  setInert(studio, false, app.page ?? globalThis.document);
  dialog.hideCancel();
}

/** Saves the graph, then writes the presentation ZIP through the bridge. */
export async function exportPresentationNative(app, dialog) {
  const { studio, view, bridge } = app;
  // Another native operation holds the inert page; ending this export must not release it.
  if (otherOperation(studio)) return;
  if (!app.ops.submitOpenDetails()) return;
  const signal = begin(app, dialog, 'presentation');
  try {
    if (!(await app.autosave.flush({ force: true }))) throw new Error('Save the graph successfully before exporting.');
    const { name } = await bridge.exportPresentation({
      graph: JSON.parse(JSON.stringify(view.state.graph)),
      assets: new Map(studio.graphAssets),
      signal,
      // Reports that arrive after Cancel still show: the export may be past its last cancel point.
      onProgress: (report) => dialog.showProgress(progressDisplay(report, 'presentation')),
    });
    dialog.showExportResult(presentationDone(name));
  } catch (error) {
    dialog.showExportResult(presentationFailed(error));
  } finally {
    end(app, dialog);
  }
}

/** Backs up the last saved revision of the open graph into a new folder through the bridge. */
export async function exportBackupNative(app, dialog) {
  const { studio, view, bridge } = app;
  if (otherOperation(studio)) return;
  const signal = begin(app, dialog, 'backup');
  try {
    const { path } = await bridge.exportBackup({
      graphId: view.state.graph.graph.id,
      signal,
      onProgress(report) {
        if (!signal.aborted) dialog.showProgress(progressDisplay(report, 'backup'));
      },
    });
    dialog.showLocation(path);
    dialog.showExportResult(backupDone());
  } catch (error) {
    dialog.showExportResult(backupFailed(error));
  } finally {
    end(app, dialog);
  }
}

/** Cancels the running export unless there is none or its last stage has begun. */
export function cancelExport(app, dialog) {
  const controller = app.studio.exportController;
  if (!controller || !dialog.cancelEnabled()) return;
  controller.abort(exportCancelled('Export cancelled.'));
  dialog.cancelling();
}
