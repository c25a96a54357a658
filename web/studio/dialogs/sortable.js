// Lists whose rows the user reorders, by dragging a row's handle or with the arrow keys on it.
// Rows carry `data-sort-row`, their handles `data-sort-handle`; the list's owner moves the data.

import { escapeHtml } from '../../shared/dom.js';

/** Moves the element at `from` to `to` in place; equal or out-of-range indexes change nothing. */
export function moveArrayItem(array, from, to) {
  if (from === to || !(from >= 0 && from < array.length) || !(to >= 0 && to < array.length)) return;
  const [item] = array.splice(from, 1);
  array.splice(to, 0, item);
}

/** A row's drag handle. */
export function sortHandleHtml(label) {
  return `<button class="sort-handle" type="button" draggable="true" data-sort-handle aria-label="${escapeHtml(label)}" title="Drag to reorder, or use the up and down arrow keys">⠿</button>`;
}

function scrollerOf(list, vertical) {
  for (let element = list; element && element.nodeType === 1; element = element.parentElement) {
    const style = element.ownerDocument.defaultView.getComputedStyle(element);
    const overflow = vertical ? style.overflowY : style.overflowX;
    const room = vertical ? element.scrollHeight > element.clientHeight : element.scrollWidth > element.clientWidth;
    if ((overflow === 'auto' || overflow === 'scroll') && room) return element;
  }
  return null;
}

/** The scroll speed (px/s, signed) for a pointer at `at` over a visible band [start, end]. */
export function edgeScrollSpeed(at, start, end) {
  const zone = Math.min(48, (end - start) / 3);
  if (zone <= 0 || at < start - zone || at > end + zone) return 0;
  if (at < start + zone) return -600 * Math.min(1, (start + zone - at) / zone);
  if (at > end - zone) return 600 * Math.min(1, (at - (end - zone)) / zone);
  return 0;
}

/**
 * While a drag is over the page, scrolls the list's scroller when the pointer nears one of its
 * edges on the list's axis. Answers the function that stops it.
 */
export function autoScrollWhileDragging(list, orientation, isActive) {
  const page = list.ownerDocument;
  const pageWindow = page.defaultView;
  const vertical = orientation !== 'horizontal';
  const scroller = scrollerOf(list, vertical);
  if (!scroller) return () => {};
  let pointer = null;
  let frame = 0;
  let last = null;

  function step(time) {
    frame = 0;
    if (!list.isConnected || !isActive() || !pointer) return;
    const box = scroller.getBoundingClientRect();
    const start = Math.max(vertical ? box.top : box.left, 0);
    const end = Math.min(vertical ? box.bottom : box.right, vertical ? pageWindow.innerHeight : pageWindow.innerWidth);
    const across = vertical ? pointer.x : pointer.y;
    const inside = vertical ? across >= box.left && across <= box.right : across >= box.top && across <= box.bottom;
    const speed = inside ? edgeScrollSpeed(vertical ? pointer.y : pointer.x, start, end) : 0;
    const elapsed = last === null ? 16 : Math.min(50, time - last);
    last = time;
    if (speed === 0) return;
    const key = vertical ? 'scrollTop' : 'scrollLeft';
    const limit = vertical ? scroller.scrollHeight - scroller.clientHeight : scroller.scrollWidth - scroller.clientWidth;
    const before = scroller[key];
    scroller[key] = Math.max(0, Math.min(limit, before + (speed * elapsed) / 1000));
    if (scroller[key] !== before) frame = pageWindow.requestAnimationFrame(step);
  }
  function onDragOver(event) {
    pointer = { x: event.clientX, y: event.clientY };
    if (!frame) {
      last = null;
      frame = pageWindow.requestAnimationFrame(step);
    }
  }
  function onDragLeave(event) {
    if (event.relatedTarget === null) pointer = null;
  }
  page.addEventListener('dragover', onDragOver);
  page.addEventListener('dragleave', onDragLeave);
  return () => {
    page.removeEventListener('dragover', onDragOver);
    page.removeEventListener('dragleave', onDragLeave);
    if (frame) pageWindow.cancelAnimationFrame(frame);
    frame = 0;
  };
}

/**
 * Makes the rows of `list` reorderable. `move(from, to)` changes the data; `maySort()` allows or
 * refuses; `orientation` "vertical" or "horizontal" chooses the arrow keys that move a row.
 * Answers the function that removes what this added to the document, the window and the
 * enclosing dialog (a list that lives as long as its dialog's content calls it when that goes).
 */
export function makeSortable(list, move, maySort = () => true, orientation = 'vertical') {
  const page = list.ownerDocument;
  const pageWindow = page.defaultView;
  const rows = () => [...list.querySelectorAll('[data-sort-row]')];
  let dragged = null;
  let stopScrolling = () => {};

  function clear() {
    stopScrolling();
    stopScrolling = () => {};
    for (const row of list.querySelectorAll('.sort-dragging, .sort-target')) row.classList.remove('sort-dragging', 'sort-target');
    dragged = null;
  }

  list.addEventListener('dragstart', (event) => {
    const handle = event.target.closest?.('[data-sort-handle]');
    const row = handle?.closest('[data-sort-row]');
    if (!row || !list.contains(row) || !maySort()) {
      event.preventDefault();
      return;
    }
    clear();
    dragged = row;
    row.classList.add('sort-dragging');
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', row.getAttribute('data-sort-row'));
    const box = row.getBoundingClientRect();
    event.dataTransfer.setDragImage(row, event.clientX - box.left, event.clientY - box.top);
    stopScrolling = autoScrollWhileDragging(list, orientation, () => dragged !== null && maySort());
  });
  list.addEventListener('dragover', (event) => {
    const row = event.target.closest?.('[data-sort-row]');
    if (!dragged || !row || !list.contains(row) || !maySort()) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    for (const other of list.querySelectorAll('.sort-target')) other.classList.remove('sort-target');
    if (row !== dragged) row.classList.add('sort-target');
  });
  list.addEventListener('drop', (event) => {
    const row = event.target.closest?.('[data-sort-row]');
    if (!dragged || !row) return clear();
    event.preventDefault();
    const all = rows();
    const from = all.indexOf(dragged);
    const to = all.indexOf(row);
    clear();
    if (maySort() && from >= 0 && to >= 0 && from !== to) move(from, to);
  });
  const dialog = list.closest('dialog');
  page.addEventListener('drop', clear);
  page.addEventListener('dragend', clear);
  pageWindow.addEventListener('blur', clear);
  dialog?.addEventListener('close', clear);

  const keys = orientation === 'horizontal'
    ? { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 }
    : { ArrowUp: -1, ArrowDown: 1 };
  list.addEventListener('keydown', (event) => {
    const handle = event.target.closest?.('[data-sort-handle]');
    const direction = keys[event.key];
    if (!handle || !direction || !maySort()) return;
    const all = rows();
    const from = all.indexOf(handle.closest('[data-sort-row]'));
    const to = from + direction;
    event.preventDefault();
    if (from < 0 || to < 0 || to >= all.length) return;
    move(from, to);
    rows()[to]?.querySelector('[data-sort-handle]')?.focus();
  });

  return function release() {
    clear();
    page.removeEventListener('drop', clear);
    page.removeEventListener('dragend', clear);
    pageWindow.removeEventListener('blur', clear);
    dialog?.removeEventListener('close', clear);
  };
}
