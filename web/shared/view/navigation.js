// Playing the presentation plan in presentation mode: the footer with its status line, counter
// and buttons, visiting a step (selecting and framing what it names, then opening its file),
// "Back to graph" from a step and back again, and opening and closing the plan. The studio and
// the viewer page run these same operations.
// Offers: navigationLabel, isFullGraphStep, navigationControls, renderNavigation, openNavigation,
// closeNavigation, toggleNavigationGraph, visitNavigation, and the actions navigation-next,
// navigation-previous and navigation-restart.

import { writeAttribute, writeProperty, writeText } from '../dom.js';
import { writeMixedText } from '../mixed-text.js';
import { isValidNavigationStep } from '../validation.js';
import {
  controlStates,
  controlsMarkup,
  landingIndex,
  navigationStatusText,
  planSteps,
  showsFullGraph,
  stepCounter,
  stepLabel,
} from './navigation-steps.js';

// The plan buttons that receive focus after a step, a toggle or a restart, in this order.
const focusOrder = ['navigation-next', 'navigation-previous', 'navigation-restart'];

/** The plan operations over the engine's context. */
export function createNavigation({ state, hooks, ops, page, actions }) {
  const byId = (id) => page.getElementById(id);
  // The timeline toggles are the page's own markup, found once, and the plan buttons are found
  // inside their container: a search of the whole page would walk every element of a large
  // graph's drawing on every redraw.
  let timelineToggles = null;
  const steps = () => planSteps(state.graph);

  const navigationLabel = (step) => stepLabel(state.graph, step);
  const isFullGraphStep = () => showsFullGraph(steps(), state.navigationIndex);
  const navigationControls = () => controlsMarkup(state.navigationIndex, steps().length);

  function renderNavigation() {
    const count = steps().length;
    const index = state.navigationIndex;
    const footer = byId('presentation-footer');
    if (footer) writeProperty(footer, 'hidden', !state.presentationMode);
    const plan = byId('ordered-navigation');
    if (plan) writeProperty(plan, 'hidden', !(state.presentationMode && state.navigationActive && count > 0));
    timelineToggles ??= [...page.querySelectorAll('[data-action="timeline-toggle"]')];
    for (const toggle of timelineToggles) writeProperty(toggle, 'hidden', state.navigationActive);

    // The controls are built once; afterwards only their states change.
    const controls = byId('navigation-controls');
    if (controls && controls.children.length === 0) controls.innerHTML = navigationControls();
    const planButtons = (action) => controls?.querySelectorAll(`[data-action="${action}"]`) ?? [];
    const status = byId('navigation-status');
    if (status) writeMixedText(status, navigationStatusText(state.graph, index));
    const counter = byId('navigation-step');
    if (counter) writeText(counter, stepCounter(index, count));

    const disabled = controlStates(index, count);
    for (const button of planButtons('navigation-previous')) writeProperty(button, 'disabled', disabled.previous);
    for (const button of planButtons('navigation-restart')) writeProperty(button, 'disabled', disabled.restart);
    for (const button of planButtons('navigation-next')) {
      writeProperty(button, 'disabled', disabled.next);
      writeAttribute(button, 'aria-label', disabled.nextLabel);
      writeProperty(button, 'title', disabled.nextLabel);
    }
  }

  function focusControls() {
    for (const action of focusOrder) {
      const button = page.querySelector(`#navigation-controls [data-action="${action}"]:not(:disabled)`);
      if (button) {
        button.focus({ preventScroll: true });
        return;
      }
    }
  }

  function openNavigation() {
    if (!state.presentationMode || steps().length === 0) return;
    if (state.timelineActive) hooks.onTimelineClose?.();
    state.navigationActive = true;
    state.preserveNavigationResize = true;
    renderNavigation();
  }

  function closeNavigation() {
    ops.returnToNavigationView();
    state.preserveNavigationResize = true;
    state.navigationActive = false;
    state.navigationIndex = -1;
    renderNavigation();
  }

  /** Opens the step's file in the viewer that follows the plan, when the overlay lists it. */
  function openStepAttachment(step) {
    if (step.attachmentId === undefined) return;
    const index = ops.previewEntries().findIndex((entry) => entry.id === step.attachmentId);
    if (index >= 0) ops.openPreviewViewer(index, true);
  }

  function visitNavigation(index, { savedView = null } = {}) {
    if (!state.presentationMode || !state.navigationActive) return;
    const plan = steps();
    if (!Number.isInteger(index) || index < 0 || index >= plan.length) return;
    const requested = plan[index];
    if (!isValidNavigationStep(state.graph, requested)) return;
    if (hooks.beforeNavigate?.() === false) return;

    const landing = landingIndex(plan, index, state.navigationIndex);
    const step = plan[landing];
    if (!isValidNavigationStep(state.graph, step)) return;
    const passedThrough = landing !== index;
    const selection = state.selection;
    const alreadyShown =
      !ops.viewTransitionRunning() &&
      state.navigationOverview === null &&
      selection?.kind === step.kind &&
      selection.id === step.id;

    // Before the plan starts, a graph step frames the whole graph first, so that this framing is
    // the view that graph steps and "Back to graph" return to.
    if (!state.navigationView && state.navigationIndex < 0 && requested.kind === 'graph') {
      ops.restoreNavigationView(ops.overviewView());
    }
    ops.rememberNavigationView();
    state.navigationIndex = landing;
    state.navigationOverview = null;
    openNavigation();

    if (step.kind === 'graph') {
      ops.returnToNavigationView({ animate: true, clear: false });
    } else {
      ops.setSelection(step.kind, step.id, { focus: false });
      const open = () => openStepAttachment(step);
      if (alreadyShown && !savedView && !passedThrough) open();
      else ops.animateToView(savedView ?? ops.selectionView(), { viaContext: passedThrough, onComplete: open });
    }
    renderNavigation();
    focusControls();
  }

  function toggleNavigationGraph() {
    if (!state.presentationMode || !state.navigationActive || isFullGraphStep()) return;
    if (state.navigationOverview) {
      visitNavigation(state.navigationIndex, { savedView: state.navigationOverview });
      return;
    }
    const stepView = ops.captureNavigationView();
    ops.returnToNavigationView({ animate: true, clear: false });
    state.navigationOverview = stepView;
    renderNavigation();
    focusControls();
  }

  actions.register({
    'navigation-next': () => visitNavigation(state.navigationIndex + 1),
    'navigation-previous': () => visitNavigation(state.navigationIndex - 1),
    'navigation-restart': () => {
      if (!state.navigationActive) return;
      ops.returnToNavigationView();
      state.navigationIndex = -1;
      renderNavigation();
      focusControls();
    },
  });

  return {
    navigationLabel,
    isFullGraphStep,
    navigationControls,
    renderNavigation,
    openNavigation,
    closeNavigation,
    toggleNavigationGraph,
    visitNavigation,
  };
}
