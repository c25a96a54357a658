// Movable and resizable dialogs: the head drags the dialog, a corner grip resizes it, and both
// answer the arrow keys; the dialog always stays 8 px inside the window and at least 320 x 280.
// Closing the dialog undoes everything, so the next opening starts at the style sheet's place.

import { onDialogClosed } from '../../shared/view/dialog-close.js';

const margin = 8;
const minWidth = 320;
const minHeight = 280;
const moveIcon =
  '<svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" focusable="false"><path d="M12 2v20M2 12h20M12 2l-3 3m3-3 3 3M12 22l-3-3m3 3 3-3M2 12l3-3m-3 3 3 3M22 12l-3-3m3 3-3 3" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>';
const gripIcon =
  '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" focusable="false"><path d="M14 6 6 14m8-4-4 4m4-12L2 14" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"/></svg>';

/** The head's move button: it takes the arrow keys; the whole head takes the pointer. */
export function moveButtonHtml() {
  return `<button class="dialog-move" type="button" aria-label="Move dialog" title="Drag the header to move, or focus this button and use arrow keys (Shift for larger steps).">${moveIcon}<span>Move</span></button>`;
}

/** The left or top coordinate that keeps a box of `size` inside `room`, 8 px from each edge. */
export function clampPlace(value, size, room) {
  return Math.max(margin, Math.min(value, room - size - margin));
}

/** The width or height of a resize: at least the minimum, at most what fits from `start`. */
export function clampSize(value, minimum, start, room) {
  return Math.min(room - start - margin, Math.max(minimum, value));
}

const keySteps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
const undoes = new WeakMap();

/** Makes `dialog` movable and resizable while `enabled`; any earlier set-up is removed first. */
export function makeDialogMovable(dialog, enabled, pageWindow = globalThis) {
  undoes.get(dialog)?.();
  undoes.delete(dialog);
  if (!enabled) return;

  const page = dialog.ownerDocument;
  const grip = page.createElement('button');
  grip.type = 'button';
  grip.className = 'dialog-resize';
  grip.setAttribute('aria-label', 'Resize dialog');
  grip.title = 'Drag to resize, or focus this button and use arrow keys (Shift for larger steps).';
  grip.innerHTML = gripIcon;
  dialog.append(grip);
  dialog.classList.add('movable-dialog');

  const box = () => dialog.getBoundingClientRect();
  function place(x, y) {
    const { width, height } = box();
    dialog.classList.add('dialog-positioned');
    dialog.style.left = `${clampPlace(x, width, pageWindow.innerWidth)}px`;
    dialog.style.top = `${clampPlace(y, height, pageWindow.innerHeight)}px`;
  }
  function resize(width, height) {
    const corner = box();
    place(corner.left, corner.top);
    const left = parseFloat(dialog.style.left);
    const top = parseFloat(dialog.style.top);
    dialog.classList.add('dialog-resized');
    dialog.style.width = `${clampSize(width, minWidth, left, pageWindow.innerWidth)}px`;
    dialog.style.height = `${clampSize(height, minHeight, top, pageWindow.innerHeight)}px`;
  }

  let gesture = null;
  function end() {
    if (!gesture) return;
    dialog.classList.remove('dialog-dragging', 'dialog-resizing');
    gesture = null;
  }
  function onPointerDown(event) {
    if (event.button !== 0 || !event.isPrimary) return;
    const onGrip = event.target.closest('.dialog-resize') === grip;
    const head = event.target.closest('.dialog-head');
    const control = event.target.closest('button, a, input, select, textarea, label');
    const onMove = event.target.closest('.dialog-move');
    if (!onGrip && !(head && dialog.contains(head) && (!control || onMove))) return;
    const start = box();
    const element = onGrip ? grip : event.target;
    gesture = { kind: onGrip ? 'resize' : 'move', pointer: event.pointerId, x: event.clientX, y: event.clientY, start, element };
    element.setPointerCapture?.(event.pointerId);
    dialog.classList.add(onGrip ? 'dialog-resizing' : 'dialog-dragging');
    event.preventDefault();
  }
  function onPointerMove(event) {
    if (!gesture || event.pointerId !== gesture.pointer) return;
    const dx = event.clientX - gesture.x;
    const dy = event.clientY - gesture.y;
    if (gesture.kind === 'resize') resize(gesture.start.width + dx, gesture.start.height + dy);
    else place(gesture.start.left + dx, gesture.start.top + dy);
  }
  function onKeyDown(event) {
    const step = keySteps[event.key];
    const target = event.target.closest('.dialog-move, .dialog-resize');
    if (!step || !target || !dialog.contains(target) || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    event.stopPropagation();
    const amount = event.shiftKey ? 40 : 10;
    const now = box();
    if (target === grip) resize(now.width + step[0] * amount, now.height + step[1] * amount);
    else place(now.left + step[0] * amount, now.top + step[1] * amount);
  }
  function keepInside() {
    end();
    if (dialog.classList.contains('dialog-positioned')) {
      const now = box();
      place(now.left, now.top);
    }
  }

  dialog.addEventListener('pointerdown', onPointerDown);
  dialog.addEventListener('pointermove', onPointerMove);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) dialog.addEventListener(type, end);
  dialog.addEventListener('keydown', onKeyDown);
  pageWindow.addEventListener('resize', keepInside);
  pageWindow.addEventListener('blur', end);
  pageWindow.addEventListener('pagehide', end);
  const observer = new pageWindow.ResizeObserver(() => {
    if (dialog.classList.contains('dialog-positioned') && !gesture) {
      const now = box();
      if (now.left + now.width > pageWindow.innerWidth - margin || now.top + now.height > pageWindow.innerHeight - margin) place(now.left, now.top);
    }
  });
  observer.observe(dialog);

  function undo() {
    dialog.removeEventListener('pointerdown', onPointerDown);
    dialog.removeEventListener('pointermove', onPointerMove);
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) dialog.removeEventListener(type, end);
    dialog.removeEventListener('keydown', onKeyDown);
    stopWatching();
    pageWindow.removeEventListener('resize', keepInside);
    pageWindow.removeEventListener('blur', end);
    pageWindow.removeEventListener('pagehide', end);
    observer.disconnect();
    grip.remove();
    dialog.classList.remove('movable-dialog', 'dialog-positioned', 'dialog-resized', 'dialog-dragging', 'dialog-resizing');
    for (const property of ['left', 'top', 'width', 'height']) dialog.style.removeProperty(property);
  }
  const stopWatching = onDialogClosed(dialog, () => {
    undo();
    undoes.delete(dialog);
  });
  undoes.set(dialog, undo);
}
