// A dialog's `close` event comes in a task of its own after the dialog closed. A dialog closed and
// opened again by one script is already in its next opening when that event arrives: the event
// belongs to the opening that ended, and must not end the one that is open now.

/**
 * Runs `ended(event)` on each `close` event of `dialog` that arrives while the dialog is closed.
 * Answers the function that stops listening.
 */
export function onDialogClosed(dialog, ended) {
  const listener = (event) => {
    if (!dialog.open) ended(event);
  };
  dialog.addEventListener('close', listener);
  return () => dialog.removeEventListener('close', listener);
}
