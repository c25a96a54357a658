// Presentation mode in the studio: the check before presenting (validation first, then every
// attachment's file among the open graph's files, all problems in one error text), and entering
// and leaving over a recording studio (what closes, the plan's start, the picture's centre).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { plainText } from '../shared/mixed-text.js';
import { validateGraph } from '../shared/validation.js';
import { presentationProblem } from '../studio/presentation-check.js';

const example = async () => JSON.parse(await readFile(new URL('../../example/graph.json', import.meta.url), 'utf8'));
const filesOf = (document) => new Map(document.attachments.map((attachment) => [attachment.path, { path: attachment.path }]));

test('a valid graph with all its files may be presented', async () => {
  const document = await example();
  assert.equal(presentationProblem(document, filesOf(document)), null);
});

test('missing files and validation messages make one error text', async () => {
  const document = await example();
  const files = filesOf(document);
  const [first, second] = document.attachments;
  files.delete(first.path);
  assert.equal(plainText(presentationProblem(document, files)), `Presentation check failed: missing ${first.name}`);
  files.delete(second.path);
  assert.equal(plainText(presentationProblem(document, files)), `Presentation check failed: missing ${first.name}; missing ${second.name}`);

  // Only the first validation message, then the missing files.
  document.nodes[0].typeId = 'no-such-type';
  document.nodes[1].typeId = 'no-such-type';
  const messages = validateGraph(document);
  assert.equal(messages.length, 2);
  assert.equal(plainText(presentationProblem(document, files)), `Presentation check failed: ${messages[0]}; missing ${first.name}; missing ${second.name}`);
});

test('a document that is not a graph gets an error text, not an exception', () => {
  for (const document of [null, {}, { attachments: 'x' }, { attachments: [null, 7] }]) {
    assert.match(plainText(presentationProblem(document, new Map())), /^Presentation check failed: /, JSON.stringify(document));
  }
});

/**
 * `togglePresentation` over a recording studio: the engine's and the studio's operations note
 * their calls; the re-render makes the graph host larger or smaller as the chrome comes and goes.
 */
async function studioWith(document, files = filesOf(document)) {
  const { createActionTable } = await import('../studio/dispatch.js');
  const { installPresentation } = await import('../studio/presentation.js');
  const { createViewState } = await import('../shared/view/state.js');
  const calls = [];
  const note = (name) => (...args) => calls.push([name, ...args]);
  const element = (id, extra = {}) => ({ id, focus: () => calls.push(['focus', id]), ...extra });
  const dialog = (id) => element(id, { open: true, close() { this.open = false; calls.push(['close', id]); } });
  const elements = {
    'graph-host': element('graph-host', { clientWidth: 1000, clientHeight: 600 }),
    'editor-dialog': dialog('editor-dialog'),
    'planning-dialog': dialog('planning-dialog'),
  };
  const page = {
    getElementById: (id) => elements[id] ?? null,
    querySelector: (selector) => element(selector),
  };
  const state = createViewState(document);
  state.viewport = { x: 10, y: 20, k: 2 };
  const view = {
    state,
    notify: (message, ...rest) => calls.push(['notify', plainText(message), ...rest]),
    cancelFocusMotion: note('cancelFocusMotion'),
    closePreviewViewer: note('closePreviewViewer'),
    applyViewport: () => calls.push(['applyViewport', { ...state.viewport }]),
    setSelection: note('setSelection'),
    openNavigation() {
      calls.push(['openNavigation', state.navigationIndex]);
      state.navigationActive = true;
    },
    closeNavigation() {
      calls.push(['closeNavigation']);
      state.navigationActive = false;
    },
    visitNavigation: note('visitNavigation'),
  };
  const host = elements['graph-host'];
  const app = {
    view,
    studio: { graphAssets: files },
    appActions: createActionTable(),
    ops: {
      pauseTimeline: note('pauseTimeline'),
      closeDetails: note('closeDetails'),
      freezeLayout: note('freezeLayout'),
      renderAll(full) {
        calls.push(['renderAll', full, state.presentationMode, state.preserveNavigationResize]);
        // Presenting hides the sidebar and the top bar: the host grows; editing shrinks it back.
        host.clientWidth = state.presentationMode ? 1240 : 1000;
        host.clientHeight = state.presentationMode ? 700 : 600;
      },
    },
  };
  installPresentation(app, page);
  const press = (name) => app.appActions.get(name).run(null);
  return { state, calls, press, app, elements };
}

test('entering presents the plan from its first step; leaving closes it and gives editing back', async () => {
  const document = await example();
  const { state, calls, press, elements } = await studioWith(document);
  state.selection = { kind: 'node', id: document.nodes[0].id };
  press('presentation-exit');
  assert.deepEqual(calls.splice(0), [], '"Back to editing" does nothing while editing');

  press('presentation');
  assert.deepEqual(calls.splice(0), [
    ['cancelFocusMotion'],
    ['pauseTimeline'],
    ['close', 'editor-dialog'],
    ['close', 'planning-dialog'],
    ['closeDetails'],
    ['closePreviewViewer'],
    ['freezeLayout'],
    ['setSelection', null, null],
    ['openNavigation', -1],
    ['renderAll', false, true, true],
    // The picture keeps its centre: half of the growth of 240 x 100.
    ['applyViewport', { x: 130, y: 70, k: 2 }],
    ['visitNavigation', 0],
  ]);
  assert.equal(state.presentationMode, true);
  assert.equal(elements['editor-dialog'].open, false);

  press('presentation-exit');
  assert.deepEqual(calls.splice(0), [
    ['cancelFocusMotion'],
    ['pauseTimeline'],
    ['closePreviewViewer'],
    ['closeNavigation'],
    ['renderAll', false, false, true],
    ['applyViewport', { x: 10, y: 20, k: 2 }],
    ['focus', '[data-action="presentation"]'],
  ]);
  assert.equal(state.presentationMode, false);
});

test('a graph without a plan presents with only the exit button focused; 3D keeps its camera', async () => {
  const document = await example();
  delete document.navigation;
  const { state, calls, press } = await studioWith(document);
  state.viewMode = '3d';
  press('presentation');
  const names = calls.splice(0).map(([name]) => name);
  assert.ok(!names.includes('openNavigation') && !names.includes('visitNavigation') && !names.includes('applyViewport'), names.join());
  assert.deepEqual(names.slice(-2), ['renderAll', 'focus']);
  assert.equal(state.presentationMode, true);
  press('presentation');
  assert.equal(state.presentationMode, false);
});

test('a failed check shows its error and changes nothing else', async () => {
  const document = await example();
  const files = filesOf(document);
  files.delete(document.attachments[0].path);
  const { state, calls, press, elements } = await studioWith(document, files);
  press('presentation');
  assert.deepEqual(calls.splice(0), [
    ['cancelFocusMotion'],
    ['pauseTimeline'],
    ['notify', `Presentation check failed: missing ${document.attachments[0].name}`, true],
  ]);
  assert.deepEqual([state.presentationMode, state.navigationActive, state.preserveNavigationResize], [false, false, false]);
  assert.equal(elements['editor-dialog'].open, true);
});
