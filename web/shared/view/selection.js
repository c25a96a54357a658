// Selecting a node or link: the one path every click, key and plan step takes, with its hooks
// in a fixed order so that the studio's panels and the timeline follow the selection.

import { revealLookup } from '../validation.js';
import { counterpart, focusFirst, focusLost } from './focus-return.js';
import { findById } from './lookup.js';

// Where keyboard focus goes after a selection: the first of these that the overlay shows.
export const focusTargets = [
  '#preview-hub [data-action="open-details"]',
  '#preview-hub .preview-notes',
  '#preview-cards .preview-card',
  '#preview-hub .preview-close',
];

// The overlay. When the selection is cleared while the focus is in it (or nowhere), the focus goes
// back to the control the selection was made from, or to the item's own group in the 2D graph.
const overlay = '#graph-preview';

export function createSelection({ state, hooks, ops, page = globalThis.document }) {
  // The control that had the focus before a selection moved it into the overlay.
  let selectedFrom = null;

  function setSelection(kind, id, { focus = true } = {}) {
    const before = page.activeElement;
    const previous = state.selection;
    ops.cancelFocusMotion();
    hooks.onPause?.();
    const item = findById(kind === 'node' ? state.graph.nodes : state.graph.edges, id);

    if (state.timelineActive && item && !ops.showFutureItems()) {
      const position = revealLookup(state.graph)(item);
      if (position > state.timelinePosition) {
        if (state.presentationMode) return;
        hooks.onTimelineSeek?.(position);
      }
    }

    ops.closePreviewViewer();
    hooks.onClearDetails?.();
    state.selection = kind && id ? { kind, id } : null;
    state.previewPage = 0;
    if (focus) ops.revealSelection();

    hooks.onSelection?.();
    ops.renderPreview();
    ops.highlightGraph();
    hooks.onTimelineRender?.();

    if (state.selection) {
      if (before && before !== page.body && !before.closest?.(overlay)) selectedFrom = before;
      for (const selector of focusTargets) {
        const target = page.querySelector(selector);
        if (target) {
          target.focus({ preventScroll: true });
          break;
        }
      }
    } else if (previous && (before?.closest?.(overlay) || focusLost(page))) {
      const group = page.querySelector(`#graph-viewport [data-id="${(page.defaultView ?? globalThis).CSS.escape(previous.id)}"]`);
      focusFirst(page, [counterpart(page, selectedFrom), group]);
      selectedFrom = null;
    }
  }

  return { setSelection };
}
