// Forms of the general editor dialog (`#editor-dialog`): `openEditor` builds a titled form with
// an alert line, Cancel and "Save changes", and the field builders make its labelled fields.
// A submit function refuses by throwing an error whose message the alert line then shows.

import { escapeHtml } from '../shared/dom.js';
import { releaseMedia } from '../shared/media/release.js';
import { mixedHtml, plainText } from '../shared/mixed-text.js';
import { showModalForm } from '../shared/view/modal-form.js';

/**
 * A labelled input; `attributes` is written into the tag as given. A text field takes the
 * direction of the text in it.
 */
export function inputFieldHtml(name, label, value = '', attributes = '') {
  const direction = /\btype=/.test(attributes) ? '' : ' dir="auto"';
  return `<label class="field"><span>${escapeHtml(label)}</span><input name="${escapeHtml(name)}" value="${escapeHtml(value)}"${direction} ${attributes}></label>`;
}

/** A labelled four-row text area, in the direction of the text in it, with an optional hint under it. */
export function textareaFieldHtml(name, label, value = '', hint = '') {
  const small = hint ? `<small>${escapeHtml(hint)}</small>` : '';
  return `<label class="field"><span>${escapeHtml(label)}</span><textarea name="${escapeHtml(name)}" rows="4" dir="auto">${escapeHtml(value)}</textarea>${small}</label>`;
}

/** A labelled select of [value, text] pairs with `selected` chosen. */
export function selectFieldHtml(name, label, choices, selected) {
  const options = choices
    .map(([value, text]) => `<option value="${escapeHtml(value)}"${value === selected ? ' selected' : ''}>${escapeHtml(text)}</option>`)
    .join('');
  return `<label class="field"><span>${escapeHtml(label)}</span><select name="${escapeHtml(name)}">${options}</select></label>`;
}

/**
 * Builds a form titled `title` (a mixed or plain text) into the general editor dialog
 * (`#editor-dialog`) or, `inDetail`, into the detail dialog (`#detail-dialog`), opens that dialog,
 * and answers the form. On a submit that the browser's field constraints let through,
 * `submit(formData)` runs; a thrown error's message shows in the alert line and the dialog stays;
 * otherwise the dialog closes and the studio re-renders (the graph only when `fullRender`). In
 * presentation mode a submit does nothing.
 */
export function openEditor(app, { title, kicker = '', body, submit, inDetail = false, fullRender = true, movable = inDetail }) {
  const page = app.page ?? globalThis.document;
  app.ops.pauseTimeline();
  app.ops.renderTimeline();
  const dialog = page.getElementById(inDetail ? 'detail-dialog' : 'editor-dialog');
  const container = page.getElementById(inDetail ? 'detail-content' : 'dialog-body');
  const closeAction = inDetail ? 'close-detail' : 'close-dialog';
  const formId = inDetail ? 'detail-form' : 'editor-form';
  const errorId = inDetail ? 'detail-error' : 'dialog-error';
  const kickerHtml = kicker ? `<span class="detail-kicker">${escapeHtml(kicker)}</span>` : '';
  const moveButton = movable ? app.ops.moveButtonHtml() : '';
  releaseMedia(container);
  container.innerHTML = `<div class="dialog-head"><div>${kickerHtml}<h2 title="${escapeHtml(plainText(title))}">${mixedHtml(title)}</h2></div>${moveButton}<button class="close-dialog" type="button" data-action="${closeAction}" aria-label="Close ${inDetail ? 'details' : 'dialog'}">×</button></div>
<form id="${formId}" class="dialog-content"><p id="${errorId}" class="dialog-error" role="alert"></p>${body}</form>${inDetail ? '<div id="detail-support" class="detail-support"></div>' : ''}
<div class="dialog-actions ${inDetail ? 'detail-save-actions' : 'editor-save-actions'}"><button class="button" type="button" data-action="${closeAction}">Cancel</button><button class="button button-primary" type="submit" form="${formId}">Save changes</button></div>`;
  const form = container.querySelector(`#${formId}`);
  showModalForm(dialog);
  app.ops.makeDialogMovable(dialog, movable);

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (app.view.state.presentationMode) return;
    try {
      submit(new FormData(form));
    } catch (error) {
      form.querySelector(`#${errorId}`).textContent = error?.message ?? String(error);
      return;
    }
    if (inDetail) {
      app.studio.detailsOpen = false;
      app.studio.detailFormKey = null;
    }
    dialog.close();
    app.ops.renderAll(fullRender);
  });
  // A new form shows from its top, also in a dialog that was open and scrolled: focusing the first
  // field must not scroll it to the dialog's top edge, where the sticky head covers its label.
  dialog.scrollTop = 0;
  container.querySelector('input, select, textarea')?.focus({ preventScroll: true });
  return form;
}
