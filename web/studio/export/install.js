// The export dialog in the studio: the top bar's Export button opens it; its buttons start the
// presentation ZIP or the editable backup, cancel the running export, or close it. While an
// export runs, the dialog stays open and Escape cancels the export instead of closing it.

import { createActionTable } from '../dispatch.js';
import { exportDialogView } from './dialog-view.js';
import { cancelExport, exportBackupNative, exportPresentationNative } from './export-runs.js';

/** Shows the export dialog's choice view, unless an export runs. */
export function openExportDialog(app, dialog) {
  if (app.studio.exporting) return;
  dialog.resetExportDialog();
  dialog.showChoices(true);
  if (!dialog.dialog.open) dialog.dialog.showModal();
}

/** The choice button "Presentation ZIP". */
export function exportPresentationAction(app, dialog) {
  return exportPresentationNative(app, dialog);
}

/** The choice button "Editable project"; nothing while an export runs. */
export function exportEditableAction(app, dialog) {
  if (!app.studio.exporting) exportBackupNative(app, dialog);
}

/** Adds openExportDialog() and cancelExport() to `app.ops` and binds the dialog's actions and keys. */
export function installExportDialog(app) {
  const page = app.page ?? globalThis.document;
  const { studio } = app;
  const dialog = exportDialogView(page);
  const element = dialog.dialog;
  const closeUnlessExporting = () => {
    if (!studio.exporting) element.close();
  };

  Object.assign(app.ops, {
    openExportDialog: () => openExportDialog(app, dialog),
    cancelExport: () => cancelExport(app, dialog),
  });
  app.appActions.register({ 'export-folder': () => openExportDialog(app, dialog) });

  const actions = createActionTable();
  actions.register({
    'export-presentation': () => exportPresentationAction(app, dialog),
    'export-editable': () => exportEditableAction(app, dialog),
    'export-cancel': () => cancelExport(app, dialog),
    'export-close': closeUnlessExporting,
    'export-done': closeUnlessExporting,
  });
  element.addEventListener('click', (event) => {
    const button = event.target.closest?.('[data-action]');
    if (!button || button.disabled) return;
    actions.get(button.getAttribute('data-action'))?.run(button);
  });

  // Escape cancels a running export. Taken at the key itself, so that no close request reaches
  // the dialog (a browser may close a dialog whose cancel event was refused once before).
  page.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || !studio.exporting || !element.open) return;
      event.preventDefault();
      event.stopPropagation();
      cancelExport(app, dialog);
    },
    true,
  );
  element.addEventListener('cancel', (event) => {
    if (!studio.exporting) return;
    event.preventDefault();
    cancelExport(app, dialog);
  });
  // Any other close request during an export would leave the run without its dialog.
  element.addEventListener('close', () => {
    if (studio.exporting) element.showModal();
  });
}
