// User text in the real studio page (Chromium through the test host): a graph whose labels, type
// names, file name, source, marker and title hold unterminated right-to-left overrides and
// isolates, imported as a user imports a folder. Wherever such a text shares a line with the
// studio's own words (toast, header, sidebar, dialogs, planner, detail panel, previews, viewer),
// the words stay in their reading order around it and the text reads exactly as in the document.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, temporaryFolder, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';
import { assertDrawnInOrder, controlledGraph, words } from './user-text.mjs';

let session;
let tab;
let folder;

before(async () => {
  if (skip) return;
  session = await openStudioSession();
  ({ tab } = session);
  folder = await temporaryFolder('user-text');
  await mkdir(join(folder, 'graph', 'assets'), { recursive: true });
  await writeFile(join(folder, 'graph', 'graph.json'), JSON.stringify(controlledGraph()));
  await writeFile(join(folder, 'graph', 'assets', 'memo.txt'), 'A memo.\n');
});

after(async () => {
  await session?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

// Presses the button of `action` (by its own click, as the reveal timeline's buttons are not shown
// in this product while the engine keeps them working) and waits for `selector`.
const open = async (action, selector) => {
  await tab.$eval(`[data-action="${action}"]`, (button) => button.click());
  await tab.waitForSelector(selector);
};
const closeEditorDialog = async () => {
  await tab.click('#editor-dialog [data-action="close-dialog"]');
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
};

test('user text with direction controls stays in its place among the studio\'s words', { skip, timeout: 90_000 }, async () => {
  const { title, person, knows, ada, bo, memo, arrival } = words;
  assert.equal((await session.host.request('POST', '/test/dialog', { folder: join(folder, 'graph') })).status, 204);
  await tab.click('[data-action="open-graph"]');
  await waitFor(() => tab.evaluate(() => document.getElementById('toast').textContent.startsWith('Imported')), 'the import');
  await assertDrawnInOrder(tab, '#toast', ['Imported ', title, '. Saved on this computer.'], 'the toast');
  await assertDrawnInOrder(tab, '#graph-title-button', [title, ' ✎'], 'the header');

  // The reveal timeline: the sidebar says when a node appears, the markers dialog lists a marker.
  await open('timeline-toggle', '#entity-list .entity-text small >> text=Appears');
  await assertDrawnInOrder(tab, '#entity-list .entity-text small', [person, ' · Appears at 40%'], 'a sidebar row');
  await open('timeline-markers', '#editor-dialog .timeline-marker-row');
  await assertDrawnInOrder(tab, '#editor-dialog .timeline-marker-row > span', [arrival, ' · 20%'], 'a timeline marker');
  await closeEditorDialog();
  await tab.$eval('[data-action="timeline-close"]', (button) => button.click());

  await open('manage-types', '#editor-dialog .type-admin-row');
  await assertDrawnInOrder(tab, '#editor-dialog .type-admin-row > span', [person, ' · circle'], 'a node type');
  await assertDrawnInOrder(tab, '#editor-dialog .type-admin-row > span', [knows, ' · directed'], 'a relationship type');
  await closeEditorDialog();

  // The planner: a link's library row, and a file's point added to the strip and the status line.
  await open('navigation-edit', '#planning-dialog[open]');
  await assertDrawnInOrder(tab, '#planning-dialog .planner-choice > strong', ['Link · ', ada, ' — ', knows, ' — ', bo], 'the planner\'s link row');
  await tab.click('#planning-dialog [data-planner-expand]');
  await tab.click('#planning-dialog .planner-attachment [data-planner-pick]');
  const point = [memo, ' · Node · ', ada];
  await assertDrawnInOrder(tab, '#planning-dialog .navigation-step-label', point, 'the planner\'s new point');
  await assertDrawnInOrder(tab, '#navigation-edit-status', ['Point 3 added at the end: ', ...point, '.'], 'the planner\'s status');
  await tab.click('#planning-dialog [data-planner-close]');

  // The detail panel of the first node: its connection and its file's card.
  await tab.click('#entity-list [data-select-node="ada"]');
  await open('open-details', '#detail-dialog[open] .related-row');
  await assertDrawnInOrder(tab, '#detail-dialog .related-row', [knows, ' · ', bo], 'a connection');
  await assertDrawnInOrder(tab, '#detail-dialog .attachment-toggle', ['1', memo, '▸'], 'an attachment card');
  // The connection saves the node's form and selects the link: its preview hub and its file.
  await tab.click('#detail-dialog .related-row');
  await tab.waitForSelector('#detail-dialog', { state: 'hidden' });
  await tab.waitForSelector('#preview-hub .preview-subtitle >> text=→');
  await assertDrawnInOrder(tab, '#preview-hub .preview-subtitle', [ada, ' → ', bo], 'the link\'s preview');
  await tab.click('#preview-cards .preview-card');
  await tab.waitForSelector('#preview-dialog[open] .eyebrow');
  await assertDrawnInOrder(tab, '#preview-content .eyebrow', [knows, ' / DOCUMENT'], 'the viewer\'s heading');
  await tab.keyboard.press('Escape');

  await open('saved-graphs', '#editor-dialog .saved-graph-row');
  await tab.click('#editor-dialog [data-action="delete-local-graph"]');
  await tab.waitForSelector('#editor-dialog [data-action="cancel-delete-graph"]');
  await assertDrawnInOrder(tab, '#editor-dialog .dialog-content p', ['Delete ', title, ' from saved graphs on this computer?'], 'the delete question');
  await tab.click('#editor-dialog [data-action="cancel-delete-graph"]');
  assert.deepEqual(session.problems, []);
});
