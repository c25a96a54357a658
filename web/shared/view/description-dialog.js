// The graph description dialog (`#graph-description-dialog`), shared by the studio and the viewer
// page: "Read description" buttons open it with the full text, and the short description rows
// follow the record's text.

import { writeProperty, writeText } from '../dom.js';

const hasText = (value) => typeof value === 'string' && /\S/.test(value);

/**
 * Wires the dialog to the record that `getRecord` answers (the document's `graph` record) and
 * returns the function that refreshes every description row. `beforeOpen` runs before it opens.
 */
export function bindDescriptionDialog(getRecord, beforeOpen = () => {}, page = globalThis.document) {
  const dialog = page.getElementById('graph-description-dialog');
  let opener = null;

  for (const button of page.querySelectorAll('[data-action="read-graph-description"]')) {
    button.addEventListener('click', () => {
      const record = getRecord() ?? {};
      if (!hasText(record.description) || !dialog) return;
      beforeOpen();
      opener = button;
      page.getElementById('graph-description-title').textContent = record.title ?? '';
      page.getElementById('graph-description-full').textContent = record.description;
      if (!dialog.open) dialog.showModal();
      const content = dialog.querySelector('.dialog-content');
      if (content) content.scrollTop = 0;
    });
  }
  if (dialog) {
    dialog.addEventListener('click', (event) => {
      if (event.target.closest?.('[data-action="close-graph-description"]')) dialog.close();
    });
    dialog.addEventListener('close', () => opener?.focus({ preventScroll: true }));
    // Escape inside the dialog closes only the dialog, never the graph's selection.
    dialog.addEventListener('keydown', (event) => event.stopPropagation());
  }

  // The rows are the page's own markup, found once: a search of the whole page on every redraw
  // would walk every element of a large graph's drawing.
  const texts = [...page.querySelectorAll('[data-graph-description]')];
  const rows = [...page.querySelectorAll('[data-graph-description-row]')];
  return function refreshDescription() {
    const text = getRecord()?.description ?? '';
    for (const element of texts) writeText(element, text);
    for (const row of rows) writeProperty(row, 'hidden', !hasText(text));
  };
}
