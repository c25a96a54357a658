// The page's one toast line (`#toast`): a newer message replaces the shown one and restarts its
// time; the error style stays on the element until the next message. A message is a plain text or
// a mixed text (../mixed-text.js), whose user text is drawn isolated from the words around it.

import { writeMixedText } from '../mixed-text.js';

export function createNotifier(page = globalThis.document) {
  let timer = 0;
  return function notify(message, error = false, durationMs = 4200) {
    const toast = page.getElementById('toast');
    if (!toast) return;
    writeMixedText(toast, message);
    toast.classList.toggle('error', error === true);
    toast.classList.add('visible');
    clearTimeout(timer);
    timer = setTimeout(() => toast.classList.remove('visible'), durationMs);
  };
}
