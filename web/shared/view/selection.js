// Selecting a node or link: the one path every click, key and plan step takes, with its hooks
// in a fixed order so that the studio's panels and the timeline follow the selection.

import { revealLookup } from '../validation.js';
import { findById } from './lookup.js';

// Where keyboard focus goes after a selection: the first of these that the overlay shows.
const focusTargets = [
  '#preview-hub [data-action="open-details"]',
  '#preview-hub .preview-notes',
  '#preview-cards .preview-card',
  '#preview-hub .preview-close',
];

export function createSelection({ state, hooks, ops, page = globalThis.document }) {
  function setSelection(kind, id, { focus = true } = {}) {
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
      for (const selector of focusTargets) {
        const target = page.querySelector(selector);
        if (target) {
          target.focus({ preventScroll: true });
          break;
        }
      }
    }
  }

  return { setSelection };
}
