// Entry of the planner test page's bundle (built with esbuild by planner-library.test.mjs and
// served in place of app.js beside the real studio markup): the planning dialog over any document
// the test hands in, with the labels the studio gives (`label` answers them as plain text) and the
// working copy that a save receives.
import { createStepLabel, createStepLabelText } from '../../shared/view/navigation-steps.js';
import { openPlanningDialog } from '../../studio/planning/planning-dialog.js';
import { createPlanStepSymbol } from '../../studio/planning/step-symbol.js';

const plannerTest = {
  saved: null,
  label: null,
  open(graph) {
    plannerTest.label = createStepLabel(graph);
    openPlanningDialog(document.getElementById('planning-dialog'), {
      graph,
      label: createStepLabelText(graph),
      symbol: createPlanStepSymbol(graph),
      onSave: (steps) => {
        plannerTest.saved = steps;
      },
    });
  },
};
globalThis.plannerTest = plannerTest;
