// The export dialog's logic: the progress display of native reports, the result texts of every
// ending, and the two export runs over a stand-in bridge, autosave and dialog view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mixedHtml, plainText } from '../shared/mixed-text.js';
import { exportCancelled } from '../studio/bridge.js';
import { presentationName } from '../studio/export-names.js';
import { cancelExport, exportBackupNative, exportPresentationNative } from '../studio/export/export-runs.js';
import { backupDone, backupFailed, presentationDone, presentationFailed, progressDisplay } from '../studio/export/export-texts.js';

const report = (completed, total, extra = {}) => ({ completed, total, file: 'assets/a.png', finishing: false, committing: false, ...extra });

test('progress reports become meter, status, file line and the cancel lock', () => {
  const cases = [
    // [report, kind, max, value, status, file, cancelLocked]
    [report(50, 200), 'presentation', 200, 50, '25%', 'assets/a.png', false],
    [report(999, 1000), 'backup', 1000, 999, '99%', 'assets/a.png', false],
    [report(0, 0, { file: 'Preparing backup…' }), 'backup', 1, 0, '0%', 'Preparing backup…', false],
    [report(10, 10, { finishing: true, file: 'Verifying ZIP checksums…' }), 'presentation', 10, 10, 'Verifying ZIP…', 'Verifying ZIP checksums…', false],
    [report(10, 10, { finishing: true }), 'backup', 10, 10, 'Verifying backup…', 'assets/a.png', false],
    [report(10, 10, { committing: true, file: 'Publishing verified ZIP…' }), 'presentation', 10, 10, 'Publishing verified ZIP…', 'Publishing verified ZIP…', true],
    [report(10, 10, { committing: true }), 'backup', 10, 10, 'Finishing verified backup…', 'assets/a.png', true],
    // A malformed report shows nothing misleading and never throws.
    [{ completed: 'x', total: -5, file: 7, committing: 'yes' }, 'presentation', 1, 0, '0%', '', false],
    [null, 'backup', 1, 0, '0%', '', false],
  ];
  for (const [input, kind, max, value, status, file, cancelLocked] of cases) {
    assert.deepEqual(progressDisplay(input, kind), { max, value, status, file, cancelLocked }, JSON.stringify(input));
  }
});

test('each ending has its status, summary and error styling', () => {
  const name = presentationName('Harbour: records/1893');
  assert.equal(name, 'Harbour- records-1893 - Presentation');
  const cases = [
    [presentationDone(name), 'Presentation complete', 'Harbour- records-1893 - Presentation.zip is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.', false],
    [presentationFailed(exportCancelled('Export cancelled.')), 'Export cancelled', 'Export cancelled.', false],
    [presentationFailed(new Error('Save the graph successfully before exporting.')), 'Export did not complete', 'Save the graph successfully before exporting.', true],
    [backupDone(), 'Backup complete', 'The last saved graph and all its attachments were copied and verified in a new folder. Unsaved edits are not included. Import this folder to restore it.', false],
    [backupFailed(exportCancelled('Export cancelled. No backup was created.')), 'Backup cancelled', 'Export cancelled. No backup was created. Existing backups are unchanged.', false],
    [backupFailed(exportCancelled('Export cancelled.')), 'Backup cancelled', 'Export cancelled. Existing backups are unchanged.', false],
    [backupFailed(new Error('Disk full.')), 'Backup did not complete', 'Disk full. Existing backups are unchanged.', true],
  ];
  for (const [view, status, summary, isError] of cases) assert.deepEqual({ ...view, summary: plainText(view.summary) }, { status, summary, isError });
});

test('a presentation\'s file name made from a right-to-left title is isolated whole, ".zip" with it', () => {
  const name = presentationName('2019 قضية الإسكندرية');
  assert.equal(
    mixedHtml(presentationDone(name).summary),
    '<bdi>2019 قضية الإسكندرية - Presentation.zip</bdi> is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.',
  );
});

/** A stand-in dialog view that records what it was asked to show. */
function recordingDialog() {
  const shown = [];
  let cancelDisabled = false;
  return {
    shown,
    start(text) {
      cancelDisabled = false;
      shown.push(['start', text]);
    },
    showProgress(display) {
      if (display.cancelLocked) cancelDisabled = true;
      shown.push(['progress', display.status, display.file]);
    },
    cancelEnabled: () => !cancelDisabled,
    cancelling() {
      cancelDisabled = true;
      shown.push(['cancelling']);
    },
    showLocation: (path) => shown.push(['location', path]),
    showExportResult: ({ status, summary, isError }) => shown.push(['result', status, plainText(summary), isError]),
    hideCancel: () => shown.push(['hide cancel']),
  };
}

/** A studio record over a stand-in bridge; `flushes` is what the forced autosave flush answers. */
function studioApp(bridge, { flushes = true, detailsStay = false } = {}) {
  const page = { getElementById: () => null };
  const graph = { graph: { id: 'g1', title: 'Harbour' }, attachments: [] };
  const app = {
    page,
    studio: { exporting: false, busy: false, appInert: false, exportController: null, graphAssets: new Map([['assets/a.png', { url: 'x' }]]) },
    view: { state: { graph } },
    bridge,
    autosave: { flush: async (options) => (app.flushed = options) && flushes },
    ops: { submitOpenDetails: () => !detailsStay },
  };
  return app;
}

test('a presentation export saves first, shows its reports and ends in the result view', async () => {
  const dialog = recordingDialog();
  let request;
  const app = studioApp({
    async exportPresentation(given) {
      request = given;
      assert.equal(app.studio.exporting, true);
      assert.equal(app.studio.appInert, true);
      given.onProgress(report(5, 10));
      given.onProgress(report(10, 10, { committing: true, file: 'Publishing verified ZIP…' }));
      return { name: 'Harbour - Presentation' };
    },
  });
  await exportPresentationNative(app, dialog);
  assert.deepEqual(app.flushed, { force: true });
  assert.deepEqual(request.graph, app.view.state.graph);
  assert.notEqual(request.graph, app.view.state.graph);
  assert.notEqual(request.assets, app.studio.graphAssets);
  assert.deepEqual([...request.assets.keys()], ['assets/a.png']);
  assert.deepEqual(dialog.shown, [
    ['start', 'Saving project and preparing presentation…'],
    ['progress', '50%', 'assets/a.png'],
    ['progress', 'Publishing verified ZIP…', 'Publishing verified ZIP…'],
    ['result', 'Presentation complete', 'Harbour - Presentation.zip is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.', false],
    ['hide cancel'],
  ]);
  assert.deepEqual([app.studio.exporting, app.studio.appInert, app.studio.exportController], [false, false, null]);
});

test('a failed save, a refused detail form or another operation stop the presentation export', async () => {
  let called = false;
  const bridge = {
    exportPresentation: async () => {
      called = true;
    },
  };
  const failedSave = recordingDialog();
  await exportPresentationNative(studioApp(bridge, { flushes: false }), failedSave);
  assert.deepEqual(failedSave.shown.at(-2), ['result', 'Export did not complete', 'Save the graph successfully before exporting.', true]);
  for (const [options, studio] of [[{ detailsStay: true }, {}], [{}, { busy: true }], [{}, { exporting: true }], [{}, { appInert: true }]]) {
    const app = studioApp(bridge, options);
    Object.assign(app.studio, studio);
    const dialog = recordingDialog();
    await exportPresentationNative(app, dialog);
    assert.deepEqual(dialog.shown, []);
    assert.equal(app.studio.appInert, studio.appInert ?? false, 'an inert page of another operation stays inert');
  }
  assert.equal(called, false);
});

test('Cancel aborts the presentation export once, and never after its last stage began', async () => {
  const dialog = recordingDialog();
  let signal;
  let finish;
  const app = studioApp({
    exportPresentation(given) {
      signal = given.signal;
      given.onProgress(report(1, 4));
      return new Promise((resolve, reject) => {
        finish = { resolve, reject };
      });
    },
  });
  const run = exportPresentationNative(app, dialog);
  await new Promise((resolve) => setImmediate(resolve));
  cancelExport(app, dialog);
  cancelExport(app, dialog);
  assert.equal(signal.aborted, true);
  assert.equal(dialog.shown.filter(([step]) => step === 'cancelling').length, 1);
  finish.reject(exportCancelled('Export cancelled.'));
  await run;
  assert.deepEqual(dialog.shown.at(-2), ['result', 'Export cancelled', 'Export cancelled.', false]);
  cancelExport(app, dialog); // nothing runs any more
  assert.equal(dialog.shown.filter(([step]) => step === 'cancelling').length, 1);

  const late = recordingDialog();
  const lateApp = studioApp({
    async exportPresentation(given) {
      given.onProgress(report(4, 4, { committing: true }));
      cancelExport(lateApp, late);
      assert.equal(given.signal.aborted, false);
      return { name: 'Late - Presentation' };
    },
  });
  await exportPresentationNative(lateApp, late);
  assert.equal(late.shown.at(-2)[1], 'Presentation complete');
});

test('a backup shows its folder, ignores reports after Cancel, and says existing backups are unchanged', async () => {
  const dialog = recordingDialog();
  const app = studioApp({
    async exportBackup({ graphId, signal, onProgress }) {
      assert.equal(graphId, 'g1');
      onProgress(report(0, 8, { file: 'Preparing backup…' }));
      assert.equal(signal.aborted, false);
      return { path: '/home/me/Harbour - Backup' };
    },
  });
  await exportBackupNative(app, dialog);
  assert.equal(app.flushed, undefined, 'the backup writes the last saved revision without saving');
  assert.deepEqual(dialog.shown, [
    ['start', 'Choose where to back up the last saved version…'],
    ['progress', '0%', 'Preparing backup…'],
    ['location', '/home/me/Harbour - Backup'],
    ['result', 'Backup complete', backupDone().summary, false],
    ['hide cancel'],
  ]);

  const cancelled = recordingDialog();
  const cancelledApp = studioApp({
    async exportBackup({ onProgress }) {
      onProgress(report(2, 8));
      cancelExport(cancelledApp, cancelled);
      onProgress(report(4, 8));
      throw exportCancelled('Export cancelled.');
    },
  });
  await exportBackupNative(cancelledApp, cancelled);
  assert.deepEqual(cancelled.shown.slice(1, -1), [
    ['progress', '25%', 'assets/a.png'],
    ['cancelling'],
    ['result', 'Backup cancelled', 'Export cancelled. Existing backups are unchanged.', false],
  ]);
});
