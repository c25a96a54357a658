// The export dialog's views over its markup (`#export-dialog`): the choice view, the progress
// view with its meter, file line and Cancel button, and the result view with its summary and
// Done. Only what is shown changes here; the export runs decide when.

import { writeMixedText } from '../../shared/mixed-text.js';

/** The view steps of the export dialog in `page`. */
export function exportDialogView(page = globalThis.document) {
  const $ = (id) => page.getElementById(id);
  const dialog = $('export-dialog');
  const status = $('export-status');
  const meter = $('export-meter');
  const file = $('export-file');
  const location = $('export-location');
  const summary = $('export-summary');
  const results = $('export-result-actions');
  const close = dialog.querySelector('[data-action="export-close"]');
  const cancel = dialog.querySelector('[data-action="export-cancel"]');
  const done = dialog.querySelector('[data-action="export-done"]');
  const neverShown = [$('export-show-help'), $('export-show-error'), dialog.querySelector('[data-action="export-show-files"]')];

  /** Back to a clean progress view: no location, summary or result row; meter and Cancel shown. */
  function resetExportDialog() {
    for (const element of [location, summary, results, ...neverShown]) if (element) element.hidden = true;
    location.textContent = '';
    file.textContent = '';
    meter.max = 1;
    meter.value = 0;
    meter.hidden = false;
    cancel.hidden = false;
    status.classList.remove('export-error');
  }

  return {
    dialog,
    resetExportDialog,
    /** The choice view with its close button (`choosing`), or the progress view without it. */
    showChoices(choosing) {
      $('export-options').hidden = !choosing;
      $('export-progress').hidden = choosing;
      close.hidden = !choosing;
    },
    /** The progress view of a starting export: Cancel enabled as "Cancel", and `text`. */
    start(text) {
      resetExportDialog();
      this.showChoices(false);
      cancel.disabled = false;
      cancel.textContent = 'Cancel';
      status.textContent = text;
    },
    /** Applies one progress display (see progressDisplay). */
    showProgress({ max, value, status: text, file: fileText, cancelLocked }) {
      meter.max = max;
      meter.value = value;
      status.textContent = text;
      file.textContent = fileText;
      if (cancelLocked) cancel.disabled = true;
    },
    cancelEnabled: () => !cancel.disabled,
    /** Cancel pressed: the button stays disabled and the status says so. */
    cancelling() {
      cancel.disabled = true;
      status.textContent = 'Cancelling…';
    },
    /** The backup's folder, shown in place of the file line. */
    showLocation(path) {
      location.textContent = path;
      location.hidden = false;
      file.textContent = '';
    },
    /** The result view: status, summary and Done (focused), the meter hidden, close shown. */
    showExportResult({ status: text, summary: summaryText, isError }) {
      status.textContent = text;
      status.classList.toggle('export-error', isError);
      meter.hidden = true;
      writeMixedText(summary, summaryText);
      summary.hidden = false;
      results.hidden = false;
      close.hidden = false;
      done.focus();
    },
    hideCancel() {
      cancel.hidden = true;
    },
  };
}
