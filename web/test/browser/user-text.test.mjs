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
  await closeEditorDialog();
  assert.deepEqual(session.problems, []);
});

// Runs in the page: each element within `selectors` (their own boxes and every box inside them)
// whose lines (text or inline elements) run out of it sideways, unless they are cut with an
// ellipsis; fields, which scroll their own text, and lines of one pixel for assistive technology
// only are left out.
function overflowing(selectors) {
  const found = [];
  for (const selector of selectors) {
    for (const container of document.querySelectorAll(selector)) {
      for (const element of [container, ...container.querySelectorAll('*')]) {
        if (element.closest('svg') || element.matches('input, textarea, select')) continue;
        const style = getComputedStyle(element);
        if (style.display === 'inline' || element.clientWidth <= 1) continue;
        const inline = (child) => (child.nodeType === 3 ? /\S/.test(child.data) : child.nodeType === 1 && getComputedStyle(child).display === 'inline');
        if (![...element.childNodes].some(inline)) continue;
        const cut = style.textOverflow === 'ellipsis' && style.overflowX !== 'visible';
        if (!cut && element.scrollWidth > element.clientWidth + 1) {
          found.push(`${selector} ${element.localName}.${element.className}: ${element.scrollWidth} > ${element.clientWidth}`);
        }
      }
    }
  }
  return found;
}

test('a word of 10,000 letters stays inside its row, card, list and dialog, and the planner\'s Add stays in reach', { skip, timeout: 90_000 }, async () => {
  const long = (start) => start + 'x'.repeat(10_000 - start.length);
  const graph = {
    ...controlledGraph(),
    graph: { id: 'graph-long-words', title: long('Title'), description: long('Description') },
    nodeTypes: [{ id: 'person', label: long('Person'), color: '#7fb8d8', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: long('knows'), color: '#6fa3c8', directed: true }],
    attachments: [{ id: 'memo', path: 'assets/memo.txt', name: long('memo'), mime: 'text/plain', description: long('About'), source: long('Source') }],
    timeline: undefined,
  };
  graph.nodes = graph.nodes.map((node) => ({ ...node, label: long(node.label), notes: long('Notes') }));
  graph.edges = graph.edges.map((edge) => ({ ...edge, status: long('Status'), notes: long('Notes') }));
  await writeFile(join(folder, 'graph', 'graph.json'), JSON.stringify(graph));
  await tab.evaluate(() => document.getElementById('toast').replaceChildren());
  assert.equal((await session.host.request('POST', '/test/dialog', { folder: join(folder, 'graph') })).status, 204);
  await tab.click('[data-action="open-graph"]');
  await waitFor(() => tab.evaluate(() => document.getElementById('toast').textContent.startsWith('Imported')), 'the import');
  const inside = async (what, selectors) => assert.deepEqual(await tab.evaluate(overflowing, selectors), [], what);
  await inside('the toast, header and sidebar', ['#toast', '.topbar', '#entity-sidebar']);

  await open('navigation-edit', '#planning-dialog[open]');
  for (const expander of await tab.$$('#planning-dialog [data-planner-expand]')) await expander.click();
  const picks = await tab.evaluate(() => {
    const box = document.getElementById('planning-dialog').getBoundingClientRect();
    return [...document.querySelectorAll('#planning-dialog .planner-library [data-planner-pick]')].map((button) => {
      const { left, right, top, bottom } = button.getBoundingClientRect();
      const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
      return { pick: button.dataset.plannerPick, within: left >= box.left && right <= box.right, hit: hit === button };
    });
  });
  assert.equal(picks.length, 6);
  assert.deepEqual(picks.filter((pick) => !pick.within || !pick.hit), [], 'every Add lies inside the dialog, on top');
  await tab.click('#planning-dialog .planner-item:last-child .planner-parent [data-planner-pick]');
  assert.ok((await tab.textContent('#navigation-edit-status')).startsWith('Point 3 added at the end: Link · Ada'));
  await inside('the planner', ['#planning-dialog']);
  await tab.click('#planning-dialog [data-planner-close]');

  await tab.click('#entity-list [data-select-node="ada"]');
  await tab.waitForSelector('#preview-cards .preview-card');
  await inside('the preview', ['#graph-preview']);
  await open('open-details', '#detail-dialog[open] .related-row');
  await tab.click('#detail-dialog .attachment-toggle');
  await inside('the detail panel', ['#detail-dialog']);
  await tab.click('#detail-dialog [data-action="close-detail"]');

  await open('manage-types', '#editor-dialog .type-admin-row');
  await inside('the types', ['#editor-dialog']);
  await closeEditorDialog();
  await open('saved-graphs', '#editor-dialog .saved-graph-row');
  await inside('the saved graphs', ['#editor-dialog']);
  await tab.click('#editor-dialog [data-action="delete-local-graph"][data-id="graph-long-words"]');
  await tab.waitForSelector('#editor-dialog [data-action="cancel-delete-graph"]');
  await inside('the delete question', ['#editor-dialog']);
  await tab.click('#editor-dialog [data-action="cancel-delete-graph"]');
  await closeEditorDialog();
  assert.deepEqual(session.problems, []);
});
