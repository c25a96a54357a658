// The markup of the library screens built into the general dialog: the saved-graphs list, the
// delete confirmation and the "Start a graph" choices. Titles and error texts come from the
// library and are escaped like every other text; a title within a sentence is isolated from the
// words around it.

import { escapeHtml, isolatedHtml } from '../../shared/dom.js';

/** A dialog head: kicker, heading and, unless `closable` is false, the "×" close button. */
export function dialogHeadHtml(kicker, heading, closable = true) {
  const close = closable ? '<button class="close-dialog" type="button" data-action="close-dialog" aria-label="Close dialog">×</button>' : '';
  return `<div class="dialog-head"><div><span class="detail-kicker">${escapeHtml(kicker)}</span><h2>${escapeHtml(heading)}</h2></div>${close}</div>`;
}

/** A saved time as local date and time; a text that is no date is shown as it is. */
export function localDateTime(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? String(text ?? '') : date.toLocaleString();
}

function entryLine(entry) {
  if (entry.error) return entry.error;
  if (entry.recovery === true) return 'Previous saved version available for recovery';
  return localDateTime(entry.updatedAt);
}

function savedGraphItemHtml(entry) {
  const id = escapeHtml(entry.id ?? '');
  const title = escapeHtml(entry.title);
  const row = `<button class="saved-graph-row" type="button" data-action="open-local-graph" data-id="${id}"${entry.error ? ' disabled' : ''}><strong dir="auto">${title}</strong><small>${escapeHtml(entryLine(entry))}</small></button>`;
  const remove = entry.id
    ? `<button class="button saved-graph-delete" type="button" data-action="delete-local-graph" data-id="${id}" aria-label="Delete ${title}">Delete</button>`
    : '';
  return `<div class="saved-graph-item">${row}${remove}</div>`;
}

/** The "Saved graphs" screen over the library's list, in the order given. */
export function savedGraphsHtml(list, storageLabel) {
  const content = list.length
    ? list.map(savedGraphItemHtml).join('')
    : `<p class="muted-copy">No graphs saved ${escapeHtml(storageLabel)} yet.</p>`;
  return `${dialogHeadHtml('GRAPH / SAVED', 'Saved graphs')}<div class="dialog-content saved-graph-list">${content}</div>`;
}

/** The question before deleting `entry`; `isOpen` when it is the graph open in the studio. */
export function deleteConfirmationHtml(entry, storageLabel, isOpen) {
  const closing = isOpen ? ' The current graph will close, including any unsaved changes.' : '';
  return `${dialogHeadHtml('GRAPH / SAVED', 'Delete saved graph?', false)}<div class="dialog-content">
<p>Delete <strong>${isolatedHtml(entry.title)}</strong> from saved graphs ${escapeHtml(storageLabel)}?</p>
<p class="muted-copy">This cannot be undone in the app. Exported copies are unaffected.${closing}</p>
<p id="delete-graph-error" class="dialog-error" role="alert"></p>
<div class="dialog-actions"><button class="button" type="button" data-action="cancel-delete-graph">Cancel</button><button class="button saved-graph-delete" type="button" data-action="confirm-delete-graph">Delete graph</button></div></div>`;
}

/** The "Start a graph" screen with its four starting points. */
export function newGraphHtml(storageLabel) {
  return `${dialogHeadHtml('GRAPH / NEW', 'Start a graph')}<div class="dialog-content">
<p class="muted-copy">Save graphs ${escapeHtml(storageLabel)}. Choose a blank canvas, start with AI, or explore an example.</p>
<div class="welcome-actions"><button class="button button-primary" type="button" data-action="create-blank">＋ Blank graph</button><button class="button" type="button" data-action="ai-starter">Start with AI</button><button class="button" type="button" data-action="create-sample">↗ Orlanmere demo</button><button class="button" type="button" data-action="create-timeline-demo">▶ Reveal timeline demo</button></div></div>`;
}
