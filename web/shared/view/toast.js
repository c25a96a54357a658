// The page's one toast line (`#toast`): a newer message replaces the shown one and restarts its
// time; the error style stays on the element until the next message. A message is a plain text or
// a mixed text (../mixed-text.js), whose user text is drawn isolated from the words around it. The
// message stands in the toast's one child, `.toast-text`, whose lines the style sheet can cut. The
// toast is a manual popover in the top layer, so that it lies above every open dialog.

import { writeMixedText } from '../mixed-text.js';

export function createNotifier(page = globalThis.document) {
  let timer = 0;
  return function notify(message, error = false, durationMs = 4200) {
    const toast = page.getElementById('toast');
    if (!toast) return;
    let text = toast.firstElementChild;
    if (toast.childNodes.length !== 1 || !text?.classList.contains('toast-text')) {
      text = page.createElement('span');
      text.className = 'toast-text';
      toast.replaceChildren(text);
    }
    // Form dialogs lie beneath the top layer; a modal dialog opened since the toast was last shown
    // lies above it there, until the toast is shown anew. (A browser without popovers, which may
    // open an exported page, shows the toast in the page as before.)
    if (typeof toast.showPopover === 'function') {
      if (!toast.hasAttribute('popover')) toast.setAttribute('popover', 'manual');
      if (toast.matches(':popover-open') && page.querySelector('dialog:modal')) toast.hidePopover();
      if (!toast.matches(':popover-open')) toast.showPopover();
    }
    writeMixedText(text, message);
    toast.classList.toggle('error', error === true);
    toast.classList.add('visible');
    clearTimeout(timer);
    timer = setTimeout(() => toast.classList.remove('visible'), durationMs);
  };
}
