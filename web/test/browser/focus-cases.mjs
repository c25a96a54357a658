// Where the keyboard focus lands when a dialog, a question or the preview overlay closes or is
// drawn again, as a table of cases that runs in Chromium (keyboard-focus.test.mjs) and in the
// desktop engine (../webkit/keyboard-focus.test.mjs). Each case acts on the studio page through a
// driver { click(selector), press(key), evaluate(fn, arg) } and answers the selector of the
// control that must hold the focus afterwards.
import { waitFor } from './harness.mjs';

const node = 'point-light';
const row = `#entity-list [data-select-node="${node}"]`;
const editDetails = '#preview-hub [data-action="open-details"]';

const isOpen = (d, id) => d.evaluate((id) => document.getElementById(id).open, id);
const present = (d, selector) => d.evaluate((selector) => document.querySelector(selector) !== null, selector);

async function selectNode(d) {
  await d.click(row);
  await waitFor(() => present(d, editDetails), 'the preview hub');
}

async function openDetails(d) {
  await selectNode(d);
  await d.click(editDetails);
  await waitFor(() => isOpen(d, 'detail-dialog'), 'the detail dialog to open');
}

/** Closes the detail dialog by `close` and waits until it is closed. */
const closingDetails = (close) => async (d) => {
  await openDetails(d);
  await close(d);
  await waitFor(async () => !(await isOpen(d, 'detail-dialog')), 'the detail dialog to close');
  return editDetails;
};

/** Answers the question about deleting the first saved graph by `answer`, back on the list. */
const answeringDelete = (answer) => async (d) => {
  await d.click('[data-action="saved-graphs"]');
  await waitFor(() => present(d, '#editor-dialog[open] [data-action="delete-local-graph"]'), 'the saved graphs');
  const id = await d.evaluate(() => document.querySelector('#editor-dialog [data-action="delete-local-graph"]').dataset.id);
  await d.click('#editor-dialog [data-action="delete-local-graph"]');
  await waitFor(() => present(d, '#editor-dialog [data-action="cancel-delete-graph"]'), 'the delete question');
  await answer(d);
  await waitFor(() => present(d, '#editor-dialog [data-action="delete-local-graph"]'), 'the list again');
  return `#editor-dialog [data-action="delete-local-graph"][data-id="${id}"]`;
};

export const focusCases = [
  ['the details closed by "Save changes"', closingDetails((d) => d.click('#detail-dialog button[type="submit"]'))],
  ['the details closed by Escape', closingDetails((d) => d.press('Escape'))],
  ['the details closed by "Cancel"', closingDetails((d) => d.click('#detail-dialog .dialog-actions [data-action="close-detail"]'))],
  ['the details closed by ×', closingDetails((d) => d.click('#detail-dialog .close-dialog'))],
  [
    'the preview hub closed by ×',
    async (d) => {
      await selectNode(d);
      await d.click('#preview-hub .preview-close');
      await waitFor(async () => !(await present(d, editDetails)), 'the hub to close');
      return row;
    },
  ],
  ['the delete question answered "Cancel"', answeringDelete((d) => d.click('#editor-dialog [data-action="cancel-delete-graph"]'))],
  ['the delete question left by Escape', answeringDelete((d) => d.press('Escape'))],
];

/** The focused element as a user would name it, for messages. */
export const focusedName = (d) =>
  d.evaluate(() => {
    const at = document.activeElement;
    if (!at || at === document.body) return 'the body';
    const attributes = ['id', 'data-action', 'data-id', 'data-select-node'].filter((name) => at.hasAttribute(name));
    return `${at.localName}${attributes.map((name) => `[${name}="${at.getAttribute(name)}"]`).join('')}${at.getClientRects().length ? '' : ' (hidden)'}`;
  });

/** Waits until the element of `selector` holds the focus and is shown; answers the focused one. */
export async function focusLandsOn(d, selector) {
  const holds = () =>
    d.evaluate((selector) => {
      const at = document.activeElement;
      return at === document.querySelector(selector) && at.getClientRects().length > 0 && !at.closest('[inert]');
    }, selector);
  return waitFor(holds, selector, 5_000).then(
    () => null,
    async () => focusedName(d),
  );
}

/** Closes whatever dialog a case left open and clears the selection, for the next case. */
export async function settle(d) {
  await d.evaluate(() => {
    for (const dialog of document.querySelectorAll('dialog[open]')) dialog.close();
  });
  await d.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  if (await present(d, '#preview-hub .preview-close')) await d.click('#preview-hub .preview-close');
}

/** Runs every focus case through `d`; answers those whose focus did not land where it should. */
export async function focusCasesMissed(d) {
  const wrong = [];
  for (const [name, act] of focusCases) {
    const expected = await act(d);
    const focused = await focusLandsOn(d, expected);
    if (focused !== null) wrong.push(`${name}: on ${focused}, not on ${expected}`);
    await settle(d);
  }
  return wrong;
}
