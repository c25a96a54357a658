// Form dialogs shown modally without the browser's page-wide inert switch. showModal() makes
// everything outside the dialog inert, and the browser then restyles every element of the page,
// the whole drawn graph too, when the dialog opens and again when it closes: with a large graph
// that is nearly all the time a form takes to open and to save. `showModalForm` opens the dialog
// with show() and keeps what a modal dialog does for the user: the dialog lies over the whole page
// above its backdrop (both placed by the style sheet; the backdrop is the element right after the
// dialog), the backdrop takes the pointer and a click on it reaches the dialog as a click on
// ::backdrop does, the keyboard focus stays in the topmost form dialog (Tab and Shift+Tab wrap
// around in it, and no element beneath takes the focus or a click), a select-all selects the
// dialog's own text and nothing of the page beneath, Escape asks with a cancelable `cancel` event
// before closing it, and on closing the focus goes back to the control that opened it. A dialog
// shown with showModal() takes over as usual; over one, a form dialog is shown with showModal()
// itself. While it is open as a form dialog, the dialog carries `role="dialog"` and
// `aria-modal="true"`, so that the accessibility tree presents it alone: a dialog that also opens
// with a plain show() (the attachment viewer in a presentation) is then neither modal nor placed
// as a form. `modalDialog` answers the modal dialog that takes the keyboard, for the page's own
// shortcuts, which stay quiet while one is open.

import { counterpart, focusFirst, focusLost } from './focus-return.js';
import { isSelectAllKey, isTabKey, takesTextSelection } from './keys.js';

const focusable = 'button, [href], input, select, textarea, summary, [tabindex]';

/** Whether `dialog` is open as a form dialog (by showModalForm, and not by showModal()). */
export function isModalForm(dialog) {
  return dialog.open && !dialog.matches(':modal') && dialog.getAttribute('aria-modal') === 'true';
}

/** The elements of `dialog` that Tab reaches, in document order. */
function tabStops(dialog) {
  return [...dialog.querySelectorAll(focusable)].filter(
    (element) => element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') && element.getClientRects().length > 0,
  );
}

// The form dialogs shown in each page, in the order they were last opened.
const installed = new WeakMap();
// The control that had the focus as each form dialog opened.
const openers = new WeakMap();

/**
 * The modal dialog of `page` that takes the keyboard: a dialog shown with showModal(), or else the
 * form dialog opened last that is still open; null while none is open.
 */
export function modalDialog(page) {
  return page.querySelector('dialog:modal') ?? installed.get(page)?.filter(isModalForm).at(-1) ?? null;
}

function install(page) {
  const pageWindow = page.defaultView;
  const forms = [];
  // The form dialog that takes the keyboard: the topmost modal dialog, when it is a form dialog.
  const topmost = () => {
    const dialog = modalDialog(page);
    return dialog && isModalForm(dialog) ? dialog : null;
  };
  // Whether the last Tab key pressed went backwards: a focus that got out of the dialog all the
  // same comes back at the end it left from.
  let backwards = false;

  page.addEventListener(
    'focusin',
    (event) => {
      const fromEnd = backwards;
      backwards = false;
      const dialog = topmost();
      if (!dialog || dialog.contains(event.target)) return;
      const stops = tabStops(dialog);
      (fromEnd ? stops.at(-1) : stops[0])?.focus({ preventScroll: true });
    },
    true,
  );
  // Anything the page beneath would select (a select-all, from the keyboard or a menu, selects the
  // whole page) stays unselected; a text field of the dialog still selects its own text.
  page.addEventListener(
    'selectstart',
    (event) => {
      const dialog = topmost();
      if (dialog && !dialog.contains(event.target)) event.preventDefault();
    },
    true,
  );
  // On the window and in the bubbling phase: what the page's own handlers answered comes first,
  // as for the browser's own Escape of a modal dialog.
  pageWindow.addEventListener('keydown', (event) => {
    const tab = isTabKey(event) && !event.altKey && !event.ctrlKey && !event.metaKey;
    if (tab) backwards = event.shiftKey;
    const dialog = topmost();
    if (!dialog || event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      if (dialog.dispatchEvent(new pageWindow.Event('cancel', { cancelable: true }))) dialog.close();
    } else if (isSelectAllKey(event) && !takesTextSelection(page.activeElement)) {
      // The engine would start a select-all at the page's body, outside the dialog, and the page
      // beneath stays unselected: the dialog's own text is what a select-all in it selects.
      event.preventDefault();
      pageWindow.getSelection().selectAllChildren(dialog);
    } else if (tab) {
      const stops = tabStops(dialog);
      if (stops.length === 0) return;
      const [first, last] = [stops[0], stops.at(-1)];
      const at = page.activeElement;
      const wrapTo = event.shiftKey ? (at === first || !dialog.contains(at) ? last : null) : at === last || !dialog.contains(at) ? first : null;
      if (!wrapTo) return;
      event.preventDefault();
      wrapTo.focus();
    }
  });
  // A click on a backdrop is a click on its dialog, as one on ::backdrop is; a click on anything
  // else outside the topmost form dialog (a screen reader presses a control by clicking it, and
  // the backdrop does not lie over its way) reaches nothing. Both are taken before anything on the
  // page sees them.
  pageWindow.addEventListener(
    'click',
    (event) => {
      const target = event.target;
      if (target instanceof pageWindow.Element && target.classList.contains('dialog-backdrop')) {
        event.stopImmediatePropagation();
        const dialog = target.previousElementSibling;
        if (!isModalForm(dialog)) return;
        const { clientX, clientY, screenX, screenY, button, buttons, detail, altKey, ctrlKey, metaKey, shiftKey } = event;
        const init = { bubbles: true, cancelable: true, composed: true, clientX, clientY, screenX, screenY, button, buttons, detail, altKey, ctrlKey, metaKey, shiftKey };
        dialog.dispatchEvent(new pageWindow.MouseEvent('click', init));
        return;
      }
      const dialog = topmost();
      if (!dialog || (target instanceof pageWindow.Node && dialog.contains(target))) return;
      event.stopImmediatePropagation();
      event.preventDefault();
    },
    true,
  );
  return forms;
}

function backdropOf(dialog) {
  const next = dialog.nextElementSibling;
  if (next?.classList.contains('dialog-backdrop')) return next;
  const page = dialog.ownerDocument;
  const backdrop = page.createElement('div');
  backdrop.className = 'dialog-backdrop';
  dialog.after(backdrop);
  dialog.addEventListener('close', () => {
    if (!isModalForm(dialog)) dialog.removeAttribute('aria-modal');
    // A focus left on the body or in the closed dialog goes back to the control that opened it,
    // or to the one drawn in its place.
    if (!dialog.open && (focusLost(page) || dialog.contains(page.activeElement))) {
      focusFirst(page, [counterpart(page, openers.get(dialog))]);
    }
  });
  return backdrop;
}

/** Opens `dialog` as a modal form dialog; an open dialog stays as it is. */
export function showModalForm(dialog) {
  if (dialog.open) return;
  const page = dialog.ownerDocument;
  if (page.querySelector('dialog:modal')) {
    dialog.showModal();
    return;
  }
  let forms = installed.get(page);
  if (!forms) installed.set(page, (forms = install(page)));
  backdropOf(dialog);
  const index = forms.indexOf(dialog);
  if (index >= 0) forms.splice(index, 1);
  forms.push(dialog);
  openers.set(dialog, page.activeElement);
  // Marked first: the focus that show() gives the dialog is already inside the topmost form. The
  // engine's accessibility tree honours `aria-modal` only with a role given as a dialog's.
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  dialog.show();
}
