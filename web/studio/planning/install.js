// The studio's presentation planner: `openPlanner` opens the planning dialog on the open graph
// (never while presenting), and a save writes the plan into that document, returns the view to
// the whole graph and lets the autosave store it. `installPlanning` adds it to the studio.

import { openPlanningDialog } from './planning-dialog.js';
import { createPlanStepSymbol } from './step-symbol.js';
import { createStepLabelText } from '../../shared/view/navigation-steps.js';

function setPressed(page, pressed) {
  for (const button of page.querySelectorAll('[data-action="navigation-edit"]')) button.setAttribute('aria-pressed', String(pressed));
}

/** Adds `openPlanner` to `app.ops` and answers the `navigation-edit` action with it. */
export function installPlanning(app, page = globalThis.document) {
  const { view } = app;
  const { state } = view;

  function openPlanner() {
    const dialog = page.getElementById('planning-dialog');
    if (!dialog || state.presentationMode || dialog.open) return;
    app.ops.pauseTimeline();
    app.ops.renderTimeline();
    const document = state.graph;
    openPlanningDialog(dialog, {
      graph: document,
      label: createStepLabelText(document),
      symbol: createPlanStepSymbol(document),
      canEdit: () => !state.presentationMode && state.graph === document && dialog.open,
      onSave(steps) {
        document.navigation = { steps: [...steps] };
        view.returnToNavigationView();
        state.navigationIndex = -1;
        app.ops.markChanged();
        app.ops.renderAll(false);
      },
      onClose() {
        setPressed(page, false);
      },
    });
    // After the planner session that this one ends, if any, has let go of the buttons.
    setPressed(page, true);
  }

  app.ops.openPlanner = openPlanner;
  app.appActions.register({ 'navigation-edit': () => app.ops.openPlanner() });
}
