// The presentation planning dialog in the real studio page through the test host: a plan composed
// from the library (a graph point continuing automatically, a node point opening a file, a link
// point), reordered by keyboard and by dragging, with one point removed, is saved by the autosave
// exactly in that order and comes back after a reload; closing without saving writes nothing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, storedRecord, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let host;
let tab;
let problems;

const dialog = '#planning-dialog';
const inDialog = (selector) => `${dialog} ${selector}`;
const text = (selector) => tab.evaluate((query) => document.querySelector(query)?.textContent ?? null, selector);
const status = () => text('#navigation-edit-status');
const count = () => text(inDialog('.planner-count'));
const isOpen = () => tab.evaluate((query) => document.querySelector(query).open, dialog);
const pressed = () => tab.evaluate(() => [...document.querySelectorAll('[data-action="navigation-edit"]')].map((button) => button.getAttribute('aria-pressed')));
const focused = (selector) => tab.evaluate((query) => document.activeElement?.matches(query) ?? false, selector);
const stripLabels = () => tab.evaluate(() => [...document.querySelectorAll('#navigation-step-list .navigation-step-label')].map((label) => label.textContent));
const button = (name) => tab.getByRole('button', { name, exact: true });

async function openPlanner() {
  await tab.click('[data-action="navigation-edit"]');
  await waitFor(isOpen, 'the planning dialog to open');
}

/** The labels the plan's points carry, computed from the stored document. */
function labelsOf(graph) {
  const node = (id) => graph.nodes.find((item) => item.id === id);
  const item = (step) => {
    if (step.kind === 'node') return `Node · ${node(step.id).label}`;
    const link = graph.edges.find((edge) => edge.id === step.id);
    const type = graph.edgeTypes.find((edgeType) => edgeType.id === link.typeId);
    return `Link · ${node(link.sourceId).label} — ${type.label} — ${node(link.targetId).label}`;
  };
  return (step) => {
    if (step.kind === 'graph') return step.autoAdvance ? 'Graph transition' : 'Full graph view';
    if (step.attachmentId === undefined) return item(step);
    return `${graph.attachments.find((attachment) => attachment.id === step.attachmentId).name} · ${item(step)}`;
  };
}

before(async () => {
  if (skip) return;
  session = await openStudioSession();
  ({ host, tab, problems } = session);
});

after(async () => {
  await session?.close();
});

test('closing the planner by Cancel, × or Escape after edits writes nothing', { skip, timeout: 90_000 }, async () => {
  const before = await storedRecord(host);
  const label = labelsOf(before.graph);
  const planned = before.graph.navigation.steps.map(label);
  const closers = {
    Cancel: () => tab.click(inDialog('.planner-footer [data-planner-close]')),
    '×': () => button('Close Presentation Planning').click(),
    Escape: () => tab.keyboard.press('Escape'),
  };
  for (const [name, close] of Object.entries(closers)) {
    await openPlanner();
    assert.deepEqual(await pressed(), ['true'], name);
    assert.equal(await count(), `${planned.length} points`);
    assert.deepEqual(await stripLabels(), planned);
    await tab.click(inDialog('[data-remove-navigation-step="0"]'));
    await tab.click(inDialog('[data-planner-pick="0"]'));
    await tab.check(inDialog(`[data-planner-auto="${planned.length - 1}"]`));
    await close();
    await waitFor(async () => !(await isOpen()) && (await pressed())[0] === 'false', `${name} to close the dialog`);
    assert.equal(await text('#local-save-status'), 'Saved locally', name);
    assert.equal(await tab.evaluate(() => document.getElementById('dirty-dot').hidden), true, name);
  }
  await openPlanner();
  assert.deepEqual(await stripLabels(), planned, 'reopening starts again from the document');
  await tab.keyboard.press('Escape');
  assert.equal((await storedRecord(host)).revision, before.revision);
  assert.deepEqual(problems, []);
});

test('a composed, reordered plan with a point removed is saved in that order and comes back after a reload', { skip, timeout: 120_000 }, async () => {
  const before = await storedRecord(host);
  const { graph } = before;
  const label = labelsOf(graph);
  await openPlanner();
  assert.ok(await focused(inDialog('[data-planner-pick="0"]')), 'the full-graph entry is focused');
  assert.equal(await text('#planner-title'), 'Presentation Planning');
  await tab.screenshot({ path: '/tmp/c-planner-open.png' });

  // Empty the example's plan point by point.
  const total = graph.navigation.steps.length;
  await tab.click(inDialog('[data-remove-navigation-step="0"]'));
  assert.equal(await status(), `Point 1 removed. ${total - 1} remaining.`);
  assert.ok(await focused(inDialog('[data-remove-navigation-step="0"]')));
  await tab.click(inDialog(`[data-remove-navigation-step="${total - 2}"]`));
  assert.equal(await status(), `Point ${total - 1} removed. ${total - 2} remaining.`);
  assert.ok(await focused(inDialog(`[data-remove-navigation-step="${total - 3}"]`)), 'the remove button now last');
  for (let left = total - 2; left > 0; left -= 1) await tab.click(inDialog('[data-remove-navigation-step="0"]'));
  assert.equal(await status(), 'Point 1 removed. 0 remaining.');
  assert.ok(await focused(inDialog('[data-planner-pick="0"]')), 'an empty strip hands focus to the full-graph entry');
  assert.equal(await text(inDialog('.planner-empty')), 'No navigation points yet.');
  assert.equal(await count(), '0 points');

  // Compose: the full graph, a node opening a file, a link, a plain node, a spare node, the full graph.
  const lit = graph.nodes.find((node) => node.attachmentIds.length >= 2);
  const file = graph.attachments.find((attachment) => attachment.id === lit.attachmentIds[1]);
  const link = graph.edges[0];
  const [plain, spare] = graph.nodes.filter((node) => node !== lit);
  const steps = {
    overview: { kind: 'graph' },
    file: { kind: 'node', id: lit.id, attachmentId: file.id },
    link: { kind: 'edge', id: link.id },
    plain: { kind: 'node', id: plain.id },
    spare: { kind: 'node', id: spare.id },
  };
  await button(`Add ${label(steps.overview)}`).click();
  assert.equal(await status(), 'Point 1 added at the end: Full graph view.');
  const expander = button(`Attachments for ${label({ kind: 'node', id: lit.id })}`);
  assert.equal(await expander.textContent(), `▸${lit.attachmentIds.length} files`);
  await expander.click();
  assert.equal(await expander.getAttribute('aria-expanded'), 'true');
  await button(`Add ${label(steps.file)}`).click();
  assert.equal(await status(), `Point 2 added at the end: ${label(steps.file)}.`);
  for (const key of ['link', 'plain', 'spare', 'overview']) await button(`Add ${label(steps[key])}`).click();
  assert.equal(await count(), '6 points');
  assert.equal(await status(), 'Point 6 added at the end: Full graph view.');
  await tab.check(inDialog('[data-planner-auto="5"]'));
  assert.equal(await status(), 'This overview will continue into the next point automatically.');
  assert.ok(await focused(inDialog('[data-planner-auto="5"]')));
  assert.equal((await stripLabels())[5], 'Graph transition');
  assert.equal(await tab.isChecked(inDialog('[data-planner-auto="0"]')), false, 'the first overview stays as it was');
  await tab.screenshot({ path: '/tmp/c-planner-composed.png' });

  // Reorder: the plain node one place earlier by keyboard, the first overview after the file point by dragging.
  await tab.focus(inDialog('[data-sort-row="3"] [data-sort-handle]'));
  await tab.keyboard.press('ArrowLeft');
  assert.equal(await status(), 'Point moved to position 3.');
  assert.ok(await focused(inDialog('[data-sort-row="2"] [data-sort-handle]')), 'focus follows the moved handle');
  await tab.dragAndDrop(inDialog('[data-sort-row="0"] [data-sort-handle]'), inDialog('[data-sort-row="1"]'));
  assert.equal(await status(), 'Point moved to position 2.');
  // Remove the spare node, now at position 5.
  await tab.click(inDialog('[data-remove-navigation-step="4"]'));
  assert.equal(await status(), 'Point 5 removed. 5 remaining.');
  assert.ok(await focused(inDialog('[data-remove-navigation-step="4"]')));

  const plan = [steps.file, steps.overview, steps.plain, steps.link, { kind: 'graph', autoAdvance: true }];
  assert.deepEqual(await stripLabels(), plan.map(label));
  await tab.click(inDialog('button[type="submit"]'));
  await waitFor(async () => !(await isOpen()) && (await pressed())[0] === 'false', 'the save to close the dialog');
  const saved = await waitFor(async () => {
    const record = await storedRecord(host);
    return record.revision > before.revision && record;
  }, 'the autosave to store the plan');
  assert.deepEqual(saved.graph.navigation, { steps: plan });

  await tab.reload();
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
  await openPlanner();
  assert.deepEqual(await stripLabels(), plan.map(label));
  assert.equal(await tab.isChecked(inDialog('[data-planner-auto="4"]')), true);
  await tab.keyboard.press('Escape');
  await waitFor(async () => !(await isOpen()), 'Escape to close the dialog');
  assert.deepEqual((await storedRecord(host)).graph.navigation, { steps: plan });
  assert.deepEqual(problems, []);
});

test('saving an emptied strip stores an empty plan', { skip, timeout: 90_000 }, async () => {
  const before = await storedRecord(host);
  await openPlanner();
  for (let left = before.graph.navigation.steps.length; left > 0; left -= 1) await tab.click(inDialog('[data-remove-navigation-step="0"]'));
  assert.equal(await count(), '0 points');
  await button('Save changes').click();
  const saved = await waitFor(async () => {
    const record = await storedRecord(host);
    return record.revision > before.revision && record;
  }, 'the autosave to store the empty plan');
  assert.deepEqual(saved.graph.navigation, { steps: [] });
  assert.deepEqual(problems, []);
});

test('the planner does not open while presenting', { skip, timeout: 60_000 }, async () => {
  await tab.click('[data-action="presentation"]');
  await waitFor(() => tab.evaluate(() => document.getElementById('app').classList.contains('presenting')), 'presentation mode');
  const edit = '.presentation-control [data-action="navigation-edit"]';
  assert.equal(await tab.evaluate((query) => document.querySelector(query).disabled, edit), true);
  // Even a click that reaches the action, past the disabled button, leaves the dialog closed.
  await tab.evaluate((query) => {
    const button = document.querySelector(query);
    button.disabled = false;
    button.click();
    button.disabled = true;
  }, edit);
  assert.equal(await isOpen(), false);
  assert.deepEqual(await pressed(), ['false']);
  await tab.click('[data-action="presentation-exit"]');
  await waitFor(() => tab.evaluate(() => !document.getElementById('app').classList.contains('presenting')), 'editing again');
  await openPlanner();
  await tab.keyboard.press('Escape');
  assert.deepEqual(problems, []);
});
