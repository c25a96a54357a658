// The engine's one key listener on the document: arrows step through the open attachment viewer,
// Escape closes the viewer, or else clears the selection. While a modal dialog other than the
// viewer is open, the keys are that dialog's own.

import { modalDialog } from './modal-form.js';
import { viewerHoldsFullscreen } from './viewer.js';

/** Binds the document's keydown listener of the viewer and the selection. */
export function bindViewerKeys({ state, hooks, ops, page }) {
  page.addEventListener('keydown', (event) => {
    // Only the arrows and Escape are ours: any other key (typing in a field) asks nothing more.
    const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
    if (!step && event.key !== 'Escape') return;
    if (viewerHoldsFullscreen(page)) return;
    const viewer = page.getElementById('preview-dialog');
    const modal = modalDialog(page);
    if (modal && modal !== viewer) return;
    const open = viewer?.open === true;
    if (step && open && !state.viewerFollowsPlan) {
      if (page.activeElement?.closest?.('video, audio, iframe')) return;
      event.preventDefault();
      ops.openPreviewViewer(state.viewerIndex + step);
      return;
    }
    if (event.key !== 'Escape') return;
    if (open) {
      if (state.viewerFollowsPlan) return;
      event.preventDefault();
      ops.dismissPreviewViewer();
      return;
    }
    if (hooks.isDialogOpen?.() !== true && state.selection) {
      event.preventDefault();
      ops.setSelection(null, null);
    }
  });
}
