// Forms of the general editor dialog (`#editor-dialog`): `openEditor` builds a titled form with
// an alert line, Cancel and "Save changes", and the field builders make its labelled fields.
// A submit function refuses by throwing an error whose message the alert line then shows.

import { escapeHtml } from '../shared/dom.js';

/** A labelled input; `attributes` is written into the tag as given. */
export function inputFieldHtml(name, label, value = '', attributes = '') {
  return `<label class="field"><span>${escapeHtml(label)}</span><input name="${escapeHtml(name)}" value="${escapeHtml(value)}" ${attributes}></label>`;
}

/** A labelled four-row text area with an optional hint under it. */
export function textareaFieldHtml(name, label, value = '', hint = '') {
  const small = hint ? `<small>${escapeHtml(hint)}</small>` : '';
  return `<label class="field"><span>${escapeHtml(label)}</span><textarea name="${escapeHtml(name)}" rows="4">${escapeHtml(value)}</textarea>${small}</label>`;
}

/** A labelled select of [value, text] pairs with `selected` chosen. */
export function selectFieldHtml(name, label, choices, selected) {
  const options = choices
    .map(([value, text]) => `<option value="${escapeHtml(value)}"${value === selected ? ' selected' : ''}>${escapeHtml(text)}</option>`)
    .join('');
  return `<label class="field"><span>${escapeHtml(label)}</span><select name="${escapeHtml(name)}">${options}</select></label>`;
}

/**
 * Opens the general editor dialog with a form. `submit(formData)` runs on a valid submit; when
 * it returns, the dialog closes and `afterSave()` runs; when it throws, its message shows in the
 * alert line and the dialog stays. `isPresenting()` true makes the submit do nothing.
 */
export function openEditor({ title, kicker = '', body, submit, afterSave = () => {}, isPresenting = () => false }, page = globalThis.document) {
  const dialog = page.getElementById('editor-dialog');
  const container = page.getElementById('dialog-body');
  const kickerHtml = kicker ? `<span class="detail-kicker">${escapeHtml(kicker)}</span>` : '';
  container.innerHTML = `
    <div class="dialog-head"><div>${kickerHtml}<h2 title="${escapeHtml(title)}">${escapeHtml(title)}</h2></div>
      <button class="close-dialog" type="button" data-action="close-dialog" aria-label="Close dialog">×</button></div>
    <form id="editor-form" class="dialog-content"><p id="dialog-error" class="dialog-error" role="alert"></p>${body}</form>
    <div class="dialog-actions editor-save-actions">
      <button class="button" type="button" data-action="close-dialog">Cancel</button>
      <button class="button button-primary" type="submit" form="editor-form">Save changes</button>
    </div>`;
  const form = container.querySelector('#editor-form');
  if (!dialog.open) dialog.showModal();
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (isPresenting()) return;
    try {
      submit(new FormData(form));
    } catch (error) {
      container.querySelector('#dialog-error').textContent = error.message;
      return;
    }
    dialog.close();
    afterSave();
  });
  container.querySelector('input, select, textarea')?.focus();
  return form;
}
