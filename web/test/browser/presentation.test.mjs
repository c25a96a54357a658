// Presentation mode in the real studio page (Chromium through the test host, over the built-in
// example): the 32-step plan plays from its first step to its last, each step selecting, framing
// and opening what it names and graph transitions passing by themselves; Previous, Restart and
// "Back to graph"; a file opening only once the camera has arrived; leaving presentation mode
// giving back the editing studio with nothing marked changed; the plan in 3D; a graph without a
// plan; and a saved-graphs list that answers only after the player started.
// With VG_SHOTS set to a folder, a screenshot of a step that opens a file is written there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { paths, skip, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let tab;
let problems;
let example;
const shots = process.env.VG_SHOTS;

before(async () => {
  if (skip) return;
  example = JSON.parse(await readFile(join(paths.example, 'graph.json'), 'utf8'));
  session = await openStudioSession({ webgl: true });
  ({ tab, problems } = session);
});

after(async () => {
  await session?.close();
});

/** What the page shows now: footer, status, counter, buttons, selection, framing and viewer. */
const shown = () =>
  tab.evaluate(() => {
    const $ = (selector) => document.querySelector(selector);
    const centre = (element) => {
      const box = element.getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const hostBox = $('#graph-host').getBoundingClientRect();
    const halo = (id) => centre($(`#graph-viewport > .graph-node[data-id="${id}"] circle.halo`));
    const button = (action) => {
      const element = $(`#navigation-controls [data-action="${action}"]`);
      return { disabled: element.disabled, label: element.getAttribute('aria-label'), title: element.title };
    };
    const dialog = $('#preview-dialog');
    const built = $('#navigation-controls').children.length > 0;
    return {
      presenting: $('#app').classList.contains('presenting'),
      footer: !$('#presentation-footer').hidden,
      plan: !$('#ordered-navigation').hidden,
      status: $('#navigation-status').textContent,
      counter: $('#navigation-step')?.textContent ?? null,
      next: built ? button('navigation-next') : null,
      previous: built ? button('navigation-previous').disabled : null,
      restart: built ? button('navigation-restart').disabled : null,
      nodes: [...document.querySelectorAll('#graph-viewport > .graph-node.selected')].map((group) => group.dataset.id),
      edges: [...document.querySelectorAll('#graph-viewport > .graph-edge.selected')].map((group) => group.dataset.id),
      host: { x: hostBox.x + hostBox.width / 2, y: hostBox.y + hostBox.height / 2, box: [hostBox.left, hostBox.top, hostBox.right, hostBox.bottom] },
      centres: Object.fromEntries(
        [...document.querySelectorAll('#graph-viewport > .graph-node')].map((group) => [group.dataset.id, halo(group.dataset.id)]),
      ),
      viewer: dialog.open
        ? {
            name: $('#preview-content .viewer-heading h2')?.textContent ?? null,
            back: $('#preview-content [data-action="viewer-return-graph"]')?.textContent.trim() ?? null,
            close: $('#preview-content .preview-close') !== null,
            pager: $('#preview-content .viewer-footer') !== null,
          }
        : null,
      hostInert: $('#graph-host').inert,
      focused: document.activeElement?.getAttribute('data-action') ?? null,
    };
  });

const near = (a, b, what) => assert.ok(Math.hypot(a.x - b.x, a.y - b.y) < 3, `${what}: (${a.x}, ${a.y}) is not at (${b.x}, ${b.y})`);
const findIn = (list, id) => list.find((item) => item.id === id);

/** The page's status line for step `index` of the example's plan, built from the document. */
function expectedStatus(index) {
  const steps = example.navigation.steps;
  const step = steps[index];
  const nodeLabel = (id) => findIn(example.nodes, id).label;
  let label;
  if (step.kind === 'graph') label = step.autoAdvance ? 'Graph transition' : 'Full graph view';
  else if (step.kind === 'node') label = `Node · ${nodeLabel(step.id)}`;
  else {
    const edge = findIn(example.edges, step.id);
    label = `Link · ${nodeLabel(edge.sourceId)} — ${findIn(example.edgeTypes, edge.typeId).label} — ${nodeLabel(edge.targetId)}`;
  }
  if (step.attachmentId) label = `${findIn(example.attachments, step.attachmentId).name} · ${label}`;
  return `${index + 1} of ${steps.length} · ${label}`;
}

/** Checks that step `index` is shown: selected, framed at the centre and its file opened. */
function assertStep(view, index) {
  const steps = example.navigation.steps;
  const step = steps[index];
  const what = `step ${index + 1}`;
  assert.equal(view.status, expectedStatus(index), what);
  assert.equal(view.counter, `${index + 1} / ${steps.length}`, what);
  assert.deepEqual([view.previous, view.restart, view.next.disabled], [index === 0, false, index === steps.length - 1], what);
  assert.equal(view.next.label, 'Next step', what);
  if (step.kind === 'graph') {
    assert.deepEqual([view.nodes, view.edges, view.viewer], [[], [], null], what);
    // The whole graph is in the picture.
    const [left, top, right, bottom] = view.host.box;
    for (const [id, point] of Object.entries(view.centres)) {
      assert.ok(point.x > left && point.x < right && point.y > top && point.y < bottom, `${what}: ${id} is outside the picture`);
    }
    return;
  }
  if (step.kind === 'node') {
    assert.deepEqual([view.nodes, view.edges], [[step.id], []], what);
    near(view.centres[step.id], view.host, `${what}: the node`);
  } else {
    const edge = findIn(example.edges, step.id);
    assert.deepEqual([view.nodes, view.edges], [[], [step.id]], what);
    const [a, b] = [view.centres[edge.sourceId], view.centres[edge.targetId]];
    near({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, view.host, `${what}: the link's middle`);
  }
  if (step.attachmentId === undefined) {
    assert.equal(view.viewer, null, what);
    return;
  }
  const name = findIn(example.attachments, step.attachmentId).name;
  assert.deepEqual(view.viewer, { name, back: 'Back to graph', close: false, pager: false }, what);
  assert.equal(view.hostInert, true, what);
}

const click = (action) => tab.click(`[data-action="${action}"]`);
/** Clicks a footer button, first leaving the full screen that a step's video takes, as a user would. */
async function pressFooter(action) {
  await tab.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await tab.click(`#navigation-controls [data-action="${action}"]`);
}

test('the example plan plays from the first step to the last and leaving gives the studio back', { skip, timeout: 180_000 }, async () => {
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  const steps = example.navigation.steps;
  assert.equal(steps.length, 32);
  assert.equal(await tab.getAttribute('[data-action="presentation"]', 'aria-label'), 'Play presentation');

  await click('presentation');
  let view = await shown();
  assert.deepEqual([view.presenting, view.footer, view.plan], [true, true, true]);
  assertStep(view, 0);
  assert.equal(view.focused, 'navigation-next');
  assert.equal(await tab.getAttribute('[data-action="presentation"]', 'aria-label'), 'Exit presentation');
  assert.equal(await tab.isDisabled('.presentation-control [data-action="navigation-edit"]'), true);

  // Next walks the plan; graph transitions are never the current step.
  const visited = [0];
  while (!(await tab.isDisabled('#navigation-controls [data-action="navigation-next"]'))) {
    await pressFooter('navigation-next');
    view = await shown();
    const index = Number(view.counter.split(' / ')[0]) - 1;
    visited.push(index);
    assertStep(view, index);
    if (shots && steps[index].attachmentId === 'talvo-portrait') await tab.screenshot({ path: join(shots, 'presentation-step-file.png') });
  }
  const transitions = steps.flatMap((step, index) => (step.autoAdvance === true ? [index] : []));
  assert.deepEqual(visited, steps.map((_, index) => index).filter((index) => !transitions.includes(index)));
  assert.equal(visited.at(-1), 31);

  // Previous from the last step passes the transition before it.
  await pressFooter('navigation-previous');
  assertStep(await shown(), 29);

  // Restart: ready to start, Next starts the plan again.
  await pressFooter('navigation-restart');
  view = await shown();
  assert.equal(view.status, '32 steps · Ready to start');
  assert.equal(view.counter, '0 / 32');
  assert.deepEqual([view.restart, view.previous, view.next.disabled, view.next.label, view.next.title], [true, true, false, 'Start plan', 'Start plan']);
  assert.deepEqual([view.nodes, view.edges, view.viewer], [[], [], null]);
  assert.equal(view.focused, 'navigation-next');
  await pressFooter('navigation-next');
  assertStep(await shown(), 0);

  // Leaving: the editing chrome, no selection, no viewer, the footer hidden, nothing to save.
  await pressFooter('navigation-next');
  assertStep(await shown(), 1);
  await tab.click('#presentation-footer [data-action="presentation-exit"]');
  view = await shown();
  assert.deepEqual([view.presenting, view.footer, view.plan, view.nodes, view.viewer, view.hostInert], [false, false, false, [], null, false]);
  assert.equal(view.focused, 'presentation');
  assert.equal(await tab.getAttribute('[data-action="presentation"]', 'aria-label'), 'Play presentation');
  assert.equal(await tab.isDisabled('.presentation-control [data-action="navigation-edit"]'), false);
  assert.equal(await tab.isVisible('.topbar'), true);
  assert.equal(await tab.isHidden('#dirty-dot'), true);
  // Editing works again: a node row selects its node.
  const [first] = example.nodes;
  await tab.click(`#entity-list [data-select-node="${first.id}"]`);
  assert.deepEqual((await shown()).nodes, [first.id]);
  await tab.keyboard.press('Escape');
  assert.deepEqual(problems, []);
});

test('"Back to graph" shows the whole graph at the same step, and Next goes on from there', { skip, timeout: 60_000 }, async () => {
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  await click('presentation');
  // The keyboard: the focused Next button starts the step; Escape leaves the plan's viewer open.
  assert.equal((await shown()).focused, 'navigation-next');
  await tab.keyboard.press('Enter');
  let view = await shown();
  assertStep(view, 1);
  await tab.keyboard.press('Escape');
  view = await shown();
  assertStep(view, 1);
  await tab.click('#preview-content [data-action="viewer-return-graph"]');
  view = await shown();
  assert.deepEqual([view.nodes, view.viewer, view.hostInert], [[], null, false]);
  assert.equal(view.status, expectedStatus(1));
  assert.equal(view.focused, 'navigation-next');
  await pressFooter('navigation-next');
  assertStep(await shown(), 2);
  await tab.click('#presentation-footer [data-action="presentation-exit"]');
  assert.equal((await shown()).presenting, false);
  assert.deepEqual(problems, []);
});

test('with motion, a step opens its file only when the camera has arrived, and not after the user stopped it', { skip, timeout: 60_000 }, async () => {
  await tab.emulateMedia({ reducedMotion: 'no-preference' });
  await click('presentation');
  // Entering frames the whole graph at the first step at once.
  await waitFor(async () => (await shown()).status === expectedStatus(0), 'the first step');
  // Within the click's own turn the camera has only started to move: no file yet.
  const atClick = await tab.evaluate(() => {
    document.querySelector('#navigation-controls [data-action="navigation-next"]').click();
    return { selected: document.querySelector('#graph-viewport > .graph-node.selected')?.dataset.id, open: document.getElementById('preview-dialog').open };
  });
  assert.deepEqual(atClick, { selected: 'talvo-renn', open: false });
  await waitFor(async () => (await shown()).viewer !== null, 'the viewer after the camera move');
  assertStep(await shown(), 1);

  // A pointer-down on the graph during the move stops the camera there, and the file stays shut.
  await tab.evaluate(() => {
    document.querySelector('#navigation-controls [data-action="navigation-next"]').click();
    document.getElementById('graph-svg').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerId: 1, isPrimary: true }));
  });
  const stopped = await shown();
  await new Promise((resolve) => setTimeout(resolve, 1500)); // longer than the longest move
  const later = await shown();
  assert.deepEqual([later.viewer, later.nodes, later.status], [null, ['point-light'], expectedStatus(2)]);
  assert.deepEqual(later.centres['point-light'], stopped.centres['point-light'], 'the camera stays where it stopped');
  assert.ok(Math.hypot(later.centres['point-light'].x - later.host.x, later.centres['point-light'].y - later.host.y) > 3, 'the move did not arrive');
  await tab.evaluate(() => document.getElementById('graph-svg').dispatchEvent(new PointerEvent('pointercancel', { bubbles: true, pointerId: 1, isPrimary: true })));

  // Resized in the middle of a move, the plan still lands on the step framed for the new size.
  await pressFooter('navigation-previous');
  await pressFooter('navigation-next');
  await tab.setViewportSize({ width: 1200, height: 800 });
  await waitFor(async () => (await shown()).viewer !== null, 'the viewer after the resized move');
  assertStep(await shown(), 2);
  await tab.setViewportSize({ width: 1440, height: 900 });
  await tab.click('#presentation-footer [data-action="presentation-exit"]');
  assert.equal((await shown()).presenting, false);
  assert.deepEqual(problems, []);
});

/** The preview overlay's anchor (the selected item on screen) relative to the graph host's centre. */
const anchorOffset = () =>
  tab.evaluate(() => {
    const circle = document.querySelector('#graph-preview:not([hidden]) circle');
    const host = document.getElementById('graph-host');
    if (!circle) return null;
    return { x: Number(circle.getAttribute('cx')) - host.clientWidth / 2, y: Number(circle.getAttribute('cy')) - host.clientHeight / 2 };
  });

test('in 3D the plan frames each item at the centre and opens its file', { skip, timeout: 120_000 }, async () => {
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  await click('view-3d');
  await tab.waitForSelector('#graph-3d canvas');
  await click('presentation');
  assert.equal((await shown()).status, expectedStatus(0));
  const steps = example.navigation.steps;
  for (let index = 1; index <= 3; index += 1) {
    await pressFooter('navigation-next');
    const view = await shown();
    assert.equal(view.status, expectedStatus(index));
    const step = steps[index];
    const item = step.kind === 'node' ? findIn(example.nodes, step.id) : findIn(example.edgeTypes, findIn(example.edges, step.id).typeId);
    assert.equal(await tab.textContent('#preview-hub h2'), item.label, `step ${index + 1}`);
    near(await anchorOffset(), { x: 0, y: 0 }, `step ${index + 1}: the item`);
    const name = step.attachmentId ? findIn(example.attachments, step.attachmentId).name : null;
    assert.equal(view.viewer?.name ?? null, name, `step ${index + 1}`);
  }
  await tab.click('#presentation-footer [data-action="presentation-exit"]');
  await click('view-2d');
  assert.deepEqual(problems, []);
});

test('a graph without a plan presents with only the exit button in the footer', { skip, timeout: 60_000 }, async () => {
  await click('new-graph');
  await tab.click('#editor-dialog [data-action="create-blank"]');
  await waitFor(async () => (await tab.evaluate(() => document.querySelectorAll('#graph-viewport > .graph-node').length)) === 0, 'the blank graph');
  await click('presentation');
  const view = await shown();
  assert.deepEqual([view.presenting, view.footer, view.plan, view.status], [true, true, false, 'Add steps to choose what opens next.']);
  assert.equal(view.focused, 'presentation-exit');
  assert.equal(await tab.isVisible('#presentation-footer [data-action="presentation-exit"]'), true);
  await tab.click('#presentation-footer [data-action="presentation-exit"]');
  assert.equal((await shown()).presenting, false);
  assert.deepEqual(problems, []);
});

// "Saved graphs" asks the library, and a click on "Play presentation" can come before the answer:
// the list must not then open over the player, where it would cover the exit button and ignore
// its own clicks, leaving the window stuck in the player.
test('a saved-graphs list answered after the player started is not shown over it', { skip, timeout: 60_000 }, async () => {
  let asked = false;
  let answer;
  const held = new Promise((resolve) => {
    answer = resolve;
  });
  await tab.route('**/invoke/list_projects', async (route) => {
    asked = true;
    await held;
    await route.continue();
  });
  try {
    await click('saved-graphs');
    await waitFor(() => asked, 'the library to be asked for its graphs');
    await click('presentation');
    assert.equal((await shown()).presenting, true);
    const answered = tab.waitForEvent('requestfinished', (request) => request.url().includes('/invoke/list_projects'));
    answer();
    await answered;
    // The page's own turns after the answer arrived: its handling of the answer has run.
    for (let turn = 0; turn < 2; turn += 1) await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    assert.equal(await tab.evaluate(() => document.getElementById('editor-dialog').open), false);
    await tab.click('#presentation-footer [data-action="presentation-exit"]');
    assert.deepEqual([(await shown()).presenting, await tab.evaluate(() => document.getElementById('editor-dialog').open)], [false, false]);
  } finally {
    await tab.unroute('**/invoke/list_projects');
  }
  // "Saved graphs" still lists the library when nothing takes over.
  await click('saved-graphs');
  await tab.waitForSelector('#editor-dialog[open] .saved-graph-list');
  await tab.keyboard.press('Escape');
  assert.deepEqual(problems, []);
});
