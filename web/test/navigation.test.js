// The presentation plan: step labels, landing indices with graph transitions passed through,
// the footer's texts, button states and markup, and the playback operations (visiting steps,
// "Back to graph", restart, the guards) over a recording stand-in for the camera and the viewer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createActions } from '../shared/view/actions.js';
import { createNavigation } from '../shared/view/navigation.js';
import {
  controlStates,
  controlsMarkup,
  landingIndex,
  navigationStatus,
  planSteps,
  showsFullGraph,
  stepCounter,
  createStepLabel,
  stepLabel,
} from '../shared/view/navigation-steps.js';
import { createViewState } from '../shared/view/state.js';

const transition = { kind: 'graph', autoAdvance: true };

function sampleGraph(steps = []) {
  return {
    schemaVersion: 1,
    graph: { id: 'g', title: 'G' },
    nodeTypes: [{ id: 'person', label: 'Person', color: '#336699', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: 'knows', color: '#996633', directed: true }],
    nodes: [
      { id: 'a', typeId: 'person', label: 'Ada', attachmentIds: ['photo', 'letter'] },
      { id: 'b', typeId: 'person', label: 'Bo <b>', attachmentIds: [] },
    ],
    edges: [{ id: 'ab', typeId: 'knows', sourceId: 'a', targetId: 'b', attachmentIds: ['letter'] }],
    attachments: [
      { id: 'photo', name: 'photo.jpg', path: 'assets/photo.jpg', mimeType: 'image/jpeg' },
      { id: 'letter', name: 'letter.pdf', path: 'assets/letter.pdf', mimeType: 'application/pdf' },
    ],
    navigation: { steps },
  };
}

test('step labels name what a step shows, and what is missing', () => {
  const graph = sampleGraph();
  const rows = [
    [transition, 'Graph transition'],
    [{ kind: 'graph' }, 'Full graph view'],
    [{ kind: 'graph', autoAdvance: false }, 'Full graph view'],
    [{ kind: 'node', id: 'a' }, 'Node · Ada'],
    [{ kind: 'node', id: 'a', attachmentId: 'photo' }, 'photo.jpg · Node · Ada'],
    [{ kind: 'edge', id: 'ab' }, 'Link · Ada — knows — Bo <b>'],
    [{ kind: 'edge', id: 'ab', attachmentId: 'letter' }, 'letter.pdf · Link · Ada — knows — Bo <b>'],
    [{ kind: 'node', id: 'ghost' }, 'Node · Missing node'],
    [{ kind: 'edge', id: 'ghost' }, 'Missing link'],
    [{ kind: 'node', id: 'a', attachmentId: 'ghost' }, 'Missing attachment · Node · Ada'],
  ];
  // The labeller that indexes the document once answers the same as the one-off label.
  const labellers = [(document) => (step) => stepLabel(document, step), createStepLabel];
  for (const labeller of labellers) {
    const label = labeller(graph);
    for (const [step, text] of rows) assert.equal(label(step), text, JSON.stringify(step));
    // A link whose end or type has gone still gets a label.
    const broken = sampleGraph();
    broken.edges[0].targetId = 'gone';
    broken.edges[0].typeId = 'gone';
    assert.equal(labeller(broken)({ kind: 'edge', id: 'ab' }), 'Link · Ada — Relationship — Missing node');
    // Neither a broken document nor a broken step throws; a repeated id names its first item.
    assert.equal(labeller({})({ kind: 'node', id: 'a' }), 'Node · Missing node');
    assert.equal(label(null), 'Full graph view');
    const repeated = sampleGraph();
    repeated.nodes.push({ id: 'a', typeId: 'person', label: 'Second Ada' });
    assert.equal(labeller(repeated)({ kind: 'node', id: 'a' }), 'Node · Ada');
  }
});

test('a request lands past graph transitions in the direction of travel while a step lies beyond', () => {
  const steps = [transition, { kind: 'node', id: 'a' }, transition, { kind: 'node', id: 'b' }];
  const rows = [
    // [requested, current, landing]
    [0, -1, 1], // the start passes the leading transition
    [2, 1, 3], // Next from A passes the middle transition
    [2, 3, 1], // Previous from B passes it backward
    [0, 1, 0], // Previous from A: nothing before the first transition, so it is current
    [3, 3, 3], // revisiting a step stays
    [1, 1, 1],
  ];
  for (const [requested, current, landing] of rows) assert.equal(landingIndex(steps, requested, current), landing, `${requested} from ${current}`);
  // A plan of one transition, and one ending in a transition.
  assert.equal(landingIndex([transition], 0, -1), 0);
  assert.equal(landingIndex([{ kind: 'graph' }, transition], 1, 0), 1);
  // Only autoAdvance exactly true passes.
  assert.equal(landingIndex([{ kind: 'graph', autoAdvance: 'yes' }, { kind: 'graph' }], 0, -1), 0);
});

test('the current step shows the full graph before the start, out of range and on graph steps', () => {
  const steps = [{ kind: 'graph' }, { kind: 'node', id: 'a' }, { kind: 'edge', id: 'ab' }];
  assert.deepEqual([-1, 0, 1, 2, 3, 1.5].map((index) => showsFullGraph(steps, index)), [true, true, false, false, true, true]);
  assert.deepEqual(planSteps({}), []);
  assert.deepEqual(planSteps({ navigation: { steps: {} } }), []);
});

test('the status line, the counter and the buttons follow the step', () => {
  const steps = [transition, { kind: 'node', id: 'a' }, transition, { kind: 'node', id: 'b' }];
  assert.equal(navigationStatus(sampleGraph(), -1), 'Add steps to choose what opens next.');
  assert.equal(navigationStatus(sampleGraph([{ kind: 'graph' }]), -1), '1 step · Ready to start');
  assert.equal(navigationStatus(sampleGraph(steps), -1), '4 steps · Ready to start');
  assert.equal(navigationStatus(sampleGraph(steps), 0), '1 of 4 · Graph transition');
  assert.equal(navigationStatus(sampleGraph(steps), 1), '2 of 4 · Node · Ada');
  assert.deepEqual([stepCounter(-1, 4), stepCounter(3, 4)], ['0 / 4', '4 / 4']);
  assert.deepEqual(controlStates(-1, 4), { restart: true, previous: true, next: false, nextLabel: 'Start plan' });
  assert.deepEqual(controlStates(0, 4), { restart: false, previous: true, next: false, nextLabel: 'Next step' });
  assert.deepEqual(controlStates(3, 4), { restart: false, previous: false, next: true, nextLabel: 'Next step' });
  // One step: from the start both Previous and Next are disabled.
  assert.deepEqual(controlStates(0, 1), { restart: false, previous: true, next: true, nextLabel: 'Next step' });
});

test('the controls are three icon buttons around the counter, disabled by the step', () => {
  const markup = controlsMarkup(-1, 4);
  const buttons = [...markup.matchAll(/<button class="([^"]+)" type="button" data-action="([^"]+)" aria-label="([^"]+)" title="([^"]+)"( disabled)?>/g)];
  assert.deepEqual(
    buttons.map(([, className, action, label, title, disabled]) => [className, action, label, title, Boolean(disabled)]),
    [
      ['button', 'navigation-restart', 'Restart plan', 'Restart plan', true],
      ['button', 'navigation-previous', 'Previous step', 'Previous step', true],
      ['button button-primary', 'navigation-next', 'Next step', 'Next step', false],
    ],
  );
  assert.ok(markup.indexOf('navigation-previous') < markup.indexOf('id="navigation-step"'));
  assert.ok(markup.indexOf('id="navigation-step"') < markup.indexOf('navigation-next'));
  assert.match(markup, /<span id="navigation-step" class="navigation-step-count" aria-hidden="true">0 \/ 4<\/span>/);
  for (const path of ['M3 10a9 9 0 1 1 2.6 8.4M3 4v6h6', 'M5 4v16M19 4 7 12l12 8Z', 'M19 4v16M5 4l12 8-12 8Z']) assert.ok(markup.includes(`<path d="${path}"/>`), path);
  assert.equal(markup.match(/<svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">/g).length, 3);
});

/**
 * The plan operations over a state and a recording stand-in for the camera, the selection and
 * the viewer. `calls` lists what was asked of them; `finishMove()` completes the running move.
 */
function player(steps, { hooks = {}, presenting = true } = {}) {
  const graph = sampleGraph(steps);
  const state = createViewState(graph);
  state.presentationMode = presenting;
  const calls = [];
  let pending = null;
  let moving = false;
  const entries = () => {
    const list = state.selection?.kind === 'node' ? graph.nodes : graph.edges;
    const item = list.find((candidate) => candidate.id === state.selection?.id);
    return (item?.attachmentIds ?? []).map((id) => graph.attachments.find((attachment) => attachment.id === id));
  };
  const ops = {
    setSelection(kind, id, options) {
      calls.push(['select', kind, id, options?.focus]);
      state.selection = kind && id ? { kind, id } : null;
    },
    overviewView: () => 'overview',
    selectionView: () => `framing of ${state.selection?.id}`,
    captureNavigationView: () => 'step framing',
    restoreNavigationView: (view) => calls.push(['jump', view]),
    rememberNavigationView() {
      if (!state.navigationView) state.navigationView = 'remembered';
    },
    returnToNavigationView({ animate = false, clear = true } = {}) {
      calls.push(['return', animate, clear]);
      state.navigationOverview = null;
      state.selection = null;
      if (clear) state.navigationView = null;
    },
    animateToView(view, { viaContext = false, onComplete } = {}) {
      calls.push(['move', view, viaContext]);
      moving = true;
      pending = onComplete;
    },
    viewTransitionRunning: () => moving,
    previewEntries: entries,
    openPreviewViewer: (index, followsPlan) => calls.push(['viewer', entries()[index].id, followsPlan]),
  };
  const page = { getElementById: () => null, querySelectorAll: () => [], querySelector: () => null };
  const actions = createActions();
  const navigation = createNavigation({ state, hooks, ops, page, actions });
  const finishMove = () => {
    moving = false;
    const complete = pending;
    pending = null;
    complete?.();
  };
  const take = () => calls.splice(0);
  const click = (name) => actions.handleAction(name, null);
  return { state, navigation, take, finishMove, click };
}

test('the plan of transitions around two nodes plays forward and back as the text describes', () => {
  const { state, navigation, take, finishMove, click } = player([transition, { kind: 'node', id: 'a', attachmentId: 'photo' }, transition, { kind: 'node', id: 'b' }]);
  navigation.openNavigation();
  assert.equal(state.navigationActive, true);
  assert.equal(state.preserveNavigationResize, true);

  // The start frames the whole graph, remembers it, and glides on to A through the wide view.
  navigation.visitNavigation(0);
  assert.deepEqual(take(), [['jump', 'overview'], ['select', 'node', 'a', false], ['move', 'framing of a', true]]);
  assert.deepEqual([state.navigationIndex, state.navigationView], [1, 'remembered']);
  // The file opens only when the camera arrives.
  finishMove();
  assert.deepEqual(take(), [['viewer', 'photo', true]]);

  click('navigation-next');
  assert.deepEqual(take(), [['select', 'node', 'b', false], ['move', 'framing of b', true]]);
  assert.equal(state.navigationIndex, 3);
  finishMove();
  assert.deepEqual(take(), [], 'a step without a file opens nothing');

  click('navigation-previous');
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['move', 'framing of a', true]]);
  assert.equal(state.navigationIndex, 1);
  finishMove();
  take();

  // Previous from A stops on the first transition: the graph, animated, the view kept.
  click('navigation-previous');
  assert.deepEqual(take(), [['return', true, false]]);
  assert.deepEqual([state.navigationIndex, state.selection, state.navigationView], [0, null, 'remembered']);
  // Next from there goes to A directly, not through the wide view.
  click('navigation-next');
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['move', 'framing of a', false]]);
});

test('visiting the step already shown opens its file at once; otherwise the file waits for the camera', () => {
  const { state, navigation, take, finishMove } = player([{ kind: 'node', id: 'a', attachmentId: 'photo' }, { kind: 'edge', id: 'ab', attachmentId: 'letter' }]);
  navigation.openNavigation();
  navigation.visitNavigation(0);
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['move', 'framing of a', false]]);
  // Visited again while the camera still moves: a new move, and still no viewer.
  navigation.visitNavigation(0);
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['move', 'framing of a', false]], 'while the camera moves the step is not shown yet');
  finishMove();
  assert.deepEqual(take(), [['viewer', 'photo', true]]);
  navigation.visitNavigation(0);
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['viewer', 'photo', true]]);
  // A saved view is always moved to.
  navigation.visitNavigation(0, { savedView: 'saved' });
  assert.deepEqual(take(), [['select', 'node', 'a', false], ['move', 'saved', false]]);
  assert.equal(state.navigationIndex, 0);
});

test('"Back to graph" shows the remembered graph at the same step, and toggles back to the step view', () => {
  const { state, navigation, take, finishMove, click } = player([{ kind: 'graph' }, { kind: 'edge', id: 'ab', attachmentId: 'letter' }, { kind: 'node', id: 'b' }]);
  navigation.openNavigation();
  navigation.visitNavigation(0);
  take();
  navigation.toggleNavigationGraph();
  assert.deepEqual(take(), [], 'a graph step has no "Back to graph"');

  click('navigation-next');
  finishMove();
  assert.deepEqual(take(), [['select', 'edge', 'ab', false], ['move', 'framing of ab', false], ['viewer', 'letter', true]]);
  navigation.toggleNavigationGraph();
  assert.deepEqual(take(), [['return', true, false]]);
  assert.deepEqual([state.navigationIndex, state.selection, state.navigationOverview, state.navigationView], [1, null, 'step framing', 'remembered']);
  assert.equal(navigation.isFullGraphStep(), false);

  navigation.toggleNavigationGraph();
  assert.deepEqual(take(), [['select', 'edge', 'ab', false], ['move', 'step framing', false]]);
  assert.equal(state.navigationOverview, null);
  finishMove();
  assert.deepEqual(take(), [['viewer', 'letter', true]]);

  // From the graph shown instead of the step, Next goes on with the following step.
  navigation.toggleNavigationGraph();
  take();
  click('navigation-next');
  assert.deepEqual(take(), [['select', 'node', 'b', false], ['move', 'framing of b', false]]);
  assert.deepEqual([state.navigationIndex, state.navigationOverview], [2, null]);
});

test('restart forgets the remembered view; closing the plan returns to it and ends playback', () => {
  const { state, navigation, take, click } = player([{ kind: 'graph' }, { kind: 'node', id: 'a' }]);
  click('navigation-restart');
  assert.deepEqual(take(), [], 'restart does nothing while the plan is closed');
  navigation.openNavigation();
  navigation.visitNavigation(1);
  take();
  click('navigation-restart');
  assert.deepEqual(take(), [['return', false, true]]);
  assert.deepEqual([state.navigationIndex, state.navigationView, state.selection, state.navigationActive], [-1, null, null, true]);
  // Next from the start begins at the first step again, framing the whole graph first.
  click('navigation-next');
  assert.deepEqual(take(), [['jump', 'overview'], ['return', true, false]]);
  assert.equal(state.navigationIndex, 0);

  state.preserveNavigationResize = false;
  navigation.closeNavigation();
  assert.deepEqual(take(), [['return', false, true]]);
  assert.deepEqual([state.navigationActive, state.navigationIndex, state.navigationView, state.preserveNavigationResize], [false, -1, null, true]);
});

test('steps that cannot be visited leave everything as it was', () => {
  const steps = [{ kind: 'node', id: 'a' }, { kind: 'node', id: 'ghost' }, transition, { kind: 'node', id: 'b', attachmentId: 'letter' }, { kind: 'edge', id: 'ghost' }];
  const snapshot = (state) => [state.navigationIndex, state.selection, state.navigationView, state.navigationOverview, state.navigationActive];

  // Outside presentation mode the plan neither opens nor plays.
  const editing = player(steps, { presenting: false });
  editing.navigation.openNavigation();
  editing.state.navigationActive = true;
  editing.navigation.visitNavigation(0);
  assert.deepEqual(editing.take(), []);
  assert.deepEqual(snapshot(editing.state), [-1, null, null, null, true]);

  // A plan that is not open does not play.
  const closed = player(steps);
  closed.navigation.visitNavigation(0);
  assert.deepEqual(closed.take(), []);

  const open = player(steps);
  open.navigation.openNavigation();
  const before = snapshot(open.state);
  // Missing indices, a missing node, a file that is not the node's, a missing link, and a
  // transition whose landing step is not valid.
  for (const index of [-1, 9, 0.5, '0', 1, 3, 4, 2]) {
    open.navigation.visitNavigation(index);
    assert.deepEqual(open.take(), [], `index ${index}`);
    assert.deepEqual(snapshot(open.state), before, `index ${index}`);
  }

  // A veto of beforeNavigate.
  let answer = false;
  const vetoed = player(steps, { hooks: { beforeNavigate: () => answer } });
  vetoed.navigation.openNavigation();
  vetoed.navigation.visitNavigation(0);
  assert.deepEqual(vetoed.take(), []);
  assert.equal(vetoed.state.navigationIndex, -1);
  answer = undefined;
  vetoed.navigation.visitNavigation(0);
  assert.equal(vetoed.state.navigationIndex, 0);
});

test('opening the plan needs presentation mode and steps, and closes an active reveal timeline', () => {
  let closedTimeline = 0;
  const hooks = { onTimelineClose: () => (closedTimeline += 1) };
  const empty = player([], { hooks });
  empty.navigation.openNavigation();
  assert.equal(empty.state.navigationActive, false);

  const timed = player([{ kind: 'graph' }], { hooks });
  timed.state.timelineActive = true;
  timed.navigation.openNavigation();
  assert.deepEqual([timed.state.navigationActive, closedTimeline], [true, 1]);
  timed.state.timelineActive = false;
  timed.navigation.openNavigation();
  assert.equal(closedTimeline, 1);
});
