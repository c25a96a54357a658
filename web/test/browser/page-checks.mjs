// Checks of what the studio page shows a keyboard user, run inside the page in either engine
// (each is a self-contained function, handed to the page as it is): whether the focused control's
// ring is clipped, whether the toast lies on top, whether every line of the toast can be read;
// and the notices shown while a dialog is open, for keyboard-focus.test.mjs in both engines.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { settle } from './focus-cases.mjs';
import { waitFor } from './harness.mjs';

/** The focused control and the boxes around it that cut its focus ring (or "no ring"). */
export function clippedRing() {
  const at = document.activeElement;
  const style = getComputedStyle(at);
  const width = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth) || 0;
  const grow = width + (parseFloat(style.outlineOffset) || 0);
  const box = at.getBoundingClientRect();
  const ring = { left: box.left - grow, top: box.top - grow, right: box.right + grow, bottom: box.bottom + grow };
  const clipped = width === 0 ? ['no ring'] : [];
  for (let element = at.parentElement; element && element !== document.body; element = element.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(element);
    if (overflowX === 'visible' && overflowY === 'visible') continue;
    const outer = element.getBoundingClientRect();
    const left = outer.left + element.clientLeft;
    const top = outer.top + element.clientTop;
    const inside =
      ring.left >= left - 0.5 && ring.top >= top - 0.5 && ring.right <= left + element.clientWidth + 0.5 && ring.bottom <= top + element.clientHeight + 0.5;
    if (!inside) clipped.push(element.className || element.localName);
  }
  return { focused: `[data-action="${at.getAttribute('data-action')}"]`, clipped };
}

/**
 * The toast once it has faded in: its text, whether the toast is what lies at its own centre, and
 * a point inside its edge, on its white ground.
 */
export function toastShown() {
  const toast = document.getElementById('toast');
  if (getComputedStyle(toast).opacity !== '1') return null;
  const box = toast.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return { text: toast.textContent.replace(/[\u2066-\u2069]/g, ''), hit: toast.contains(hit), ground: { x: Math.round(box.left + 5), y: Math.round(box.top + box.height / 2) } };
}

/** Hides the toast and waits until it has faded out. */
export async function hideToast(d) {
  await d.evaluate(() => document.getElementById('toast').classList.remove('visible'));
  await waitFor(() => d.evaluate(() => getComputedStyle(document.getElementById('toast')).opacity === '0'), 'the toast to fade out');
}

/** The colour of the pixel at `point` of a PNG picture, as [red, green, blue] from 0 to 255. */
export async function pixelAt(png, { x, y }) {
  const run = promisify(execFile)('convert', ['png:-', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'rgb:-'], { encoding: 'buffer' });
  run.child.stdin.end(png);
  const { stdout } = await run;
  return [...stdout.subarray(0, 3)];
}

/**
 * The toast's text, its lines that lie outside what it shows (cut by its text box or its own box,
 * or beyond the window), and whether any of its text runs out sideways.
 */
export function toastReadable() {
  const toast = document.getElementById('toast');
  const text = toast.querySelector('.toast-text');
  const limit = (element) => {
    const box = element.getBoundingClientRect();
    return { left: box.left + element.clientLeft, top: box.top + element.clientTop, right: box.left + element.clientLeft + element.clientWidth, bottom: box.top + element.clientTop + element.clientHeight };
  };
  const boxes = [limit(text), limit(toast), { left: 0, top: 0, right: innerWidth, bottom: innerHeight }];
  const range = document.createRange();
  range.selectNodeContents(text);
  const hidden = [...range.getClientRects()]
    .filter((line) => line.width > 0)
    .filter((line) => boxes.some((box) => line.left < box.left - 0.5 || line.top < box.top - 0.5 || line.right > box.right + 0.5 || line.bottom > box.bottom + 0.5))
    .map((line) => `a line at ${Math.round(line.top)}`);
  return { text: toast.textContent, hidden, overflowsSideways: text.scrollWidth > text.clientWidth + 1 || toast.scrollWidth > toast.clientWidth + 1 };
}

const requestClose = async (host) =>
  (await host.request('POST', '/test/emit', { event: 'native-close-requested', payload: null })).status === 204 || Promise.reject(new Error('emit refused'));
const present = (d, selector) => d.evaluate((selector) => document.querySelector(selector) !== null, selector);
const opened = (d, id) => waitFor(() => d.evaluate((id) => document.getElementById(id).open, id), `#${id} to open`);

/**
 * Notices shown while a dialog is open: [name, provoke(d, host) answering the notice's text]. The
 * last deletes the open graph from the library, shown with showModal() in the top layer.
 */
export const noticeCases = [
  [
    'a close request with "Add a node" open',
    async (d, host) => {
      await d.click('.canvas-tools [data-action="add-node"]');
      await opened(d, 'editor-dialog');
      await requestClose(host);
      return 'Save or cancel the open edit before closing the app.';
    },
  ],
  [
    'a close request with the planner open',
    async (d, host) => {
      await d.click('[data-action="navigation-edit"]');
      await opened(d, 'planning-dialog');
      await requestClose(host);
      return 'Save or cancel the open edit before closing the app.';
    },
  ],
  [
    'a graph deleted in the saved graphs, a modal dialog',
    async (d) => {
      await d.click('[data-action="saved-graphs"]');
      await waitFor(() => present(d, '#editor-dialog[open] [data-action="delete-local-graph"]'), 'the saved graphs');
      const title = await d.evaluate(() => document.querySelector('#editor-dialog .saved-graph-row strong').textContent);
      await d.click('#editor-dialog [data-action="delete-local-graph"]');
      await waitFor(() => present(d, '#editor-dialog [data-action="confirm-delete-graph"]'), 'the delete question');
      await d.click('#editor-dialog [data-action="confirm-delete-graph"]');
      return `Deleted ${title}.`;
    },
  ],
];

/**
 * Provokes each of the notice cases and answers those whose notice is not drawn above the open
 * dialog: its white ground must show in `screenshot()`, not the dialog's backdrop, and beside a
 * form dialog the toast must be what lies at its centre (a modal dialog keeps the page, the toast
 * too, inert).
 */
export async function noticesBeneathDialogs(d, host, screenshot) {
  const wrong = [];
  for (const [name, provoke] of noticeCases) {
    try {
      await hideToast(d);
      const text = await provoke(d, host);
      const shown = await waitFor(() => d.evaluate(toastShown), `${name}: the notice`);
      assert.equal(shown.text, text, name);
      if (!(await pixelAt(await screenshot(), shown.ground)).every((channel) => channel > 240)) wrong.push(`${name}: drawn beneath`);
      if (!name.includes('modal') && !shown.hit) wrong.push(`${name}: not what lies at its centre`);
    } finally {
      await settle(d);
    }
  }
  return wrong;
}

/**
 * What the page's selection holds against dialog `id`: whether any of it lies outside the dialog,
 * whether it is empty, and whether it holds the dialog's heading.
 */
export function selectedInDialog(id) {
  const selection = getSelection();
  const dialog = document.getElementById(id);
  const ranges = Array.from({ length: selection.rangeCount }, (_, at) => selection.getRangeAt(at));
  const heading = dialog.querySelector('h2').textContent.trim();
  const text = selection.toString();
  return { outside: ranges.some((range) => !range.collapsed && !dialog.contains(range.commonAncestorContainer)), empty: text === '', holdsHeading: text.includes(heading) };
}

const selectPictures = async (d) => {
  await d.click('#entity-list [data-select-node="point-light"]');
  await waitFor(() => present(d, '#preview-hub [data-action="open-details"]'), 'the preview hub');
};

/** Form dialogs in which a select-all is tried: [name, dialog id, open(d)]. */
export const selectAllDialogs = [
  ['graph details', 'editor-dialog', (d) => d.click('[data-action="edit-graph"]')],
  [
    'the detail dialog',
    'detail-dialog',
    async (d) => {
      await selectPictures(d);
      await d.click('#preview-hub [data-action="open-details"]');
    },
  ],
  [
    'the attachment viewer',
    'preview-dialog',
    async (d) => {
      await selectPictures(d);
      await d.click('#preview-cards .preview-card');
    },
  ],
];
