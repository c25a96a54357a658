// The presentation planning dialog on the page: `openPlanningDialog` fills a dialog element with
// the planner for one graph document, wires its buttons, checkboxes, reorderable strip and form,
// and opens it modally as a form dialog (shared/view/modal-form.js), so that opening it does not
// restyle the whole drawn graph. The library's items past the first screens are filled as they
// come near the view (dialogs/deferred-rows.js). It edits a working copy only; the caller's
// `onSave` receives it.

import { writeMixedText } from '../../shared/mixed-text.js';
import { onDialogClosed } from '../../shared/view/dialog-close.js';
import { showModalForm } from '../../shared/view/modal-form.js';
import { revealNearView } from '../dialogs/deferred-rows.js';
import { makeSortable } from '../dialogs/sortable.js';
import { libraryItemsHtml, plannerHtml, stripHtml, stripRowHtml } from './planner-markup.js';
import { pointCountText, addStep, moveStep, planLibrary, removeStep, setAutoAdvance, statusText, workingCopy } from './working-copy.js';

const indexOf = (element, name) => Number(element.getAttribute(name));

// The end of each dialog's planner session: it releases the session's watchers and runs its
// `onClose`. A session ends once, when its own dialog closed.
const sessions = new WeakMap();

function endSession(dialog) {
  const end = sessions.get(dialog);
  sessions.delete(dialog);
  end?.();
}

/**
 * Builds the planner in `dialog` for `options.graph` and opens it. Options: `label` (step ->
 * text), `symbol` (step -> HTML), `onSave` (steps), `onClose` (), `canEdit` (() -> boolean).
 * Every close runs `onClose` once, for the session it closed: a planner opened again before the
 * close event of the one before ends that one first. Only a submit while `canEdit()` is true
 * calls `onSave`.
 */
export function openPlanningDialog(dialog, { graph, label, symbol, onSave = () => {}, onClose = () => {}, canEdit = () => true }) {
  if (dialog.open) dialog.close();
  endSession(dialog);
  const render = { label, symbol };
  const library = planLibrary(graph);
  const steps = workingCopy(graph);
  dialog.innerHTML = plannerHtml(library, steps, render);

  const $ = (selector) => dialog.querySelector(selector);
  const form = $('.planner-form');
  const strip = $('#navigation-step-list');
  const status = $('#navigation-edit-status');
  const firstAdd = () => $('[data-planner-pick="0"]');

  // Redraws the strip after a change of the working copy. With `only`, the one point that changed
  // (toggled, or just added at the end) is drawn alone, so a long plan does not redraw every row.
  function rebuild(text, only) {
    const old = only === undefined ? null : strip.querySelector(`[data-sort-row="${only}"]`);
    if (old) old.outerHTML = stripRowHtml(steps[only], only, render);
    else if (only === steps.length - 1 && only > 0) strip.insertAdjacentHTML('beforeend', stripRowHtml(steps[only], only, render));
    else strip.innerHTML = stripHtml(steps, render);
    $('.planner-count').textContent = pointCountText(steps.length);
    writeMixedText(status, text);
  }
  const focus = (selector) => strip.querySelector(selector)?.focus();

  form.addEventListener('click', (event) => {
    const target = event.target;
    const within = (selector) => target.closest?.(selector);
    if (within('[data-planner-close]')) {
      dialog.close();
      return;
    }
    const expander = within('[data-planner-expand]');
    if (expander) {
      const open = expander.getAttribute('aria-expanded') !== 'true';
      expander.setAttribute('aria-expanded', String(open));
      dialog.querySelector(`#${expander.getAttribute('aria-controls')}`).hidden = !open;
      return;
    }
    if (!canEdit()) return;
    const pick = within('[data-planner-pick]');
    if (pick) {
      const entry = library.entries[indexOf(pick, 'data-planner-pick')];
      if (!entry) return;
      const count = addStep(steps, entry);
      rebuild(statusText.added(count, label(entry)), count - 1);
      strip.lastElementChild?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      return;
    }
    const remove = within('[data-remove-navigation-step]');
    if (remove) {
      const at = indexOf(remove, 'data-remove-navigation-step');
      if (!removeStep(steps, at)) return;
      rebuild(statusText.removed(at + 1, steps.length));
      if (steps.length === 0) firstAdd()?.focus();
      else focus(`[data-remove-navigation-step="${Math.min(at, steps.length - 1)}"]`);
    }
  });

  form.addEventListener('change', (event) => {
    const box = event.target.closest?.('[data-planner-auto]');
    if (!box) return;
    const at = indexOf(box, 'data-planner-auto');
    if (!canEdit() || !setAutoAdvance(steps, at, box.checked)) {
      box.checked = steps[at]?.autoAdvance === true;
      return;
    }
    rebuild(statusText.auto(box.checked), at);
    focus(`[data-planner-auto="${at}"]`);
  });

  const releaseSorting = makeSortable(
    strip,
    (from, to) => {
      moveStep(steps, from, to);
      rebuild(statusText.moved(to + 1));
    },
    canEdit,
    'horizontal',
  );

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!canEdit()) return;
    onSave(steps);
    dialog.close();
  });

  showModalForm(dialog);
  firstAdd()?.focus();
  const releaseRows = revealNearView($('.planner-scroll'), $('.planner-library'), $('.planner-item'), (standIn) => {
    standIn.outerHTML = libraryItemsHtml(library, indexOf(standIn, 'data-deferred'), indexOf(standIn, 'data-deferred-rows'), render);
  });

  // The session ends on the close event of its own closing, or at once when the dialog is opened
  // again before that event came.
  const stopWatching = onDialogClosed(dialog, () => endSession(dialog));
  sessions.set(dialog, () => {
    stopWatching();
    releaseSorting();
    releaseRows();
    onClose();
  });
}
