// Pointer gestures and wheel zoom on the 2D picture: panning the background, dragging nodes
// (the studio's `onNodeDrag` hook moves them), and selecting nodes on release and links on click.

import { wheelScale, zoomAbout } from './viewport.js';

// A gesture becomes a move once one pointer event travels more than this (|dx| + |dy|).
const moveThreshold = 2;

/**
 * Drops the page's caret unless a text field holds it. A click on text leaves a caret there, and
 * one left in a dialog since closed (or in a text since replaced) makes the browser search the
 * whole picture for a place to put it on every frame of a gesture; outside a text field the caret
 * is never drawn, so nothing changes on screen.
 */
export function dropStrayCaret(page) {
  const selection = page.getSelection?.();
  if (selection?.type !== 'Caret') return;
  const active = page.activeElement;
  if (active && (active.isContentEditable || active.tagName === 'INPUT' || active.tagName === 'TEXTAREA')) return;
  selection.removeAllRanges();
}

export function bindPointer2d({ state, hooks, ops, page = globalThis.document }) {
  const svg = page.getElementById('graph-svg');
  const viewport = page.getElementById('graph-viewport');
  if (!svg || !viewport) return { finishPointer: () => {} };

  const editingAllowed = () => !state.timelineActive && !state.presentationMode && hooks.canEdit?.() !== false;
  const layoutNode = (id) => state.simNodes.find((node) => node.id === id);

  function start(kind, event, extra = {}) {
    dropStrayCaret(page);
    state.pointer = { kind, ...extra, x: event.clientX, y: event.clientY, moved: false };
    try {
      svg.setPointerCapture(event.pointerId);
    } catch {
      // The pointer is already gone (a synthetic or cancelled event): the gesture still runs.
    }
  }

  function finishPointer() {
    const pointer = state.pointer;
    state.pointer = null;
    if (!pointer) return;
    if (pointer.kind === 'node') {
      if (pointer.moved && editingAllowed()) {
        ops.captureLayout();
        hooks.onChanged?.();
      } else {
        ops.setSelection('node', pointer.node.id);
      }
    } else if (!pointer.moved) {
      ops.setSelection(null, null);
    }
  }

  viewport.addEventListener('pointerdown', (event) => {
    const group = event.target.closest?.('.graph-node');
    if (!group) return;
    event.stopPropagation();
    event.preventDefault();
    const node = layoutNode(group.getAttribute('data-id'));
    if (node) start('node', event, { node });
  });

  svg.addEventListener('pointerdown', (event) => {
    if (event.target.classList?.contains('graph-background')) start('pan', event);
  });

  svg.addEventListener('pointermove', (event) => {
    const pointer = state.pointer;
    if (!pointer) return;
    const dx = event.clientX - pointer.x;
    const dy = event.clientY - pointer.y;
    if (Math.abs(dx) + Math.abs(dy) > moveThreshold) pointer.moved = true;
    if (pointer.kind === 'pan') {
      state.viewport = { ...state.viewport, x: state.viewport.x + dx, y: state.viewport.y + dy };
      ops.applyViewport();
    } else if (pointer.moved && editingAllowed()) {
      hooks.onNodeDrag?.(pointer, event, svg);
    }
    pointer.x = event.clientX;
    pointer.y = event.clientY;
  });

  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) svg.addEventListener(type, finishPointer);

  svg.addEventListener(
    'wheel',
    (event) => {
      event.preventDefault();
      dropStrayCaret(page);
      const box = svg.getBoundingClientRect();
      const point = { x: event.clientX - box.left, y: event.clientY - box.top };
      state.viewport = zoomAbout(state.viewport, point, wheelScale(state.viewport.k, event.deltaY));
      ops.applyViewport();
    },
    { passive: false },
  );

  // Links select on click; nodes on pointer release (above), or on a click that no pointer made
  // (detail 0: a screen reader's press of the node's button). Enter and Space select either.
  viewport.addEventListener('click', (event) => {
    const group = event.target.closest?.(event.detail === 0 ? '.graph-node, .graph-edge' : '.graph-edge');
    if (!group) return;
    event.stopPropagation();
    ops.setSelection(group.classList.contains('graph-node') ? 'node' : 'edge', group.getAttribute('data-id'));
  });
  viewport.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const group = event.target.closest?.('.graph-node, .graph-edge');
    if (!group) return;
    event.preventDefault();
    ops.setSelection(group.classList.contains('graph-node') ? 'node' : 'edge', group.getAttribute('data-id'));
  });

  return { finishPointer };
}
