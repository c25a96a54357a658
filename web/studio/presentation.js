// Entering and leaving presentation mode in the studio (`togglePresentation`, for the actions
// `presentation` and `presentation-exit`): the check of the open graph, closing the editing
// dialogs, freezing the layout, starting the plan at its first step, and keeping the picture's
// centre while the editing chrome appears or disappears. The plan's playback itself is the
// engine's (its navigation operations).

import { planSteps } from '../shared/view/navigation-steps.js';
import { presentationProblem } from './presentation-check.js';

function closeDialog(element) {
  if (element?.open) element.close();
}

/**
 * Adds `togglePresentation` to `app.ops` and registers its two actions; uses the studio's
 * `freezeLayout`, `closeDetails`, `pauseTimeline` and `renderAll`.
 */
export function installPresentation(app, page = globalThis.document) {
  const { view, studio, ops } = app;
  const { state } = view;

  function hostSize() {
    const host = page.getElementById('graph-host');
    return { width: host?.clientWidth ?? 0, height: host?.clientHeight ?? 0 };
  }

  function enter() {
    const problem = presentationProblem(state.graph, studio.graphAssets);
    if (problem) {
      view.notify(problem, true);
      return false;
    }
    closeDialog(page.getElementById('editor-dialog'));
    closeDialog(page.getElementById('planning-dialog'));
    ops.closeDetails();
    view.closePreviewViewer();
    state.presentationMode = true;
    // The reveal timeline's operation: the layout held still and captured, nothing marked changed.
    ops.freezeLayout();
    if (planSteps(state.graph).length > 0) {
      view.setSelection(null, null);
      state.navigationIndex = -1;
      view.openNavigation();
    }
    return true;
  }

  function leave() {
    view.closePreviewViewer();
    if (state.navigationActive) view.closeNavigation();
    state.presentationMode = false;
  }

  function togglePresentation() {
    view.cancelFocusMotion();
    const before = hostSize();
    ops.pauseTimeline();
    if (state.presentationMode) leave();
    else if (!enter()) return;

    state.preserveNavigationResize = true;
    ops.renderAll(false);
    // The top bar, sidebar and toolbar came or went: the picture keeps its centre.
    if (state.viewMode !== '3d') {
      const after = hostSize();
      const { x, y, k } = state.viewport;
      state.viewport = { x: x + (after.width - before.width) / 2, y: y + (after.height - before.height) / 2, k };
      view.applyViewport();
    }

    if (state.presentationMode && state.navigationActive) {
      view.visitNavigation(0);
      return;
    }
    const target = state.presentationMode ? '#presentation-footer [data-action="presentation-exit"]' : '[data-action="presentation"]';
    page.querySelector(target)?.focus({ preventScroll: true });
  }

  ops.togglePresentation = togglePresentation;
  app.appActions.register(
    {
      presentation: () => togglePresentation(),
      'presentation-exit': () => {
        if (state.presentationMode) togglePresentation();
      },
    },
    { whilePresenting: true },
  );
}
