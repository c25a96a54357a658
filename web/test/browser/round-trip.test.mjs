// The user's whole round trip in the real studio page through the test host: a small graph built
// from a blank one (a node type, two nodes, a link, an image and a recording, a two-point plan),
// backed up through the export dialog, deleted from the saved graphs, imported again from the
// backup folder (as a separate copy: the deleted project keeps its folder), found as it was, and
// exported as a presentation ZIP whose unpacked page shows it offline from file://.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { openOffline, paths, recordTitled, skip, temporaryFolder, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';
import { attachableMedia } from './example.mjs';
import { storedEntries, unpackEntries } from './stored-zip.mjs';
import { addLink, addNode, addType, submitEditor } from './studio-editing.mjs';

let session;
let tab;
let folder;
let media;

before(async () => {
  if (skip) return;
  session = await openStudioSession({ width: 1440, height: 900 });
  tab = session.tab;
  folder = await temporaryFolder('round-trip');
  media = await attachableMedia(paths.example, folder);
});

after(async () => {
  await session?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const queueDialog = async (answer) => assert.equal((await session.host.request('POST', '/test/dialog', answer)).status, 204);
const notInert = (what) => waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), what, 60_000);
const toast = () => tab.evaluate(() => document.getElementById('toast').textContent);
const clearToast = () => tab.evaluate(() => { document.getElementById('toast').textContent = ''; });

/** Runs one export choice of the dialog to its end; answers the result view and every status shown. */
async function exportThrough(choice) {
  await tab.click('[data-action="export-folder"]');
  await tab.waitForSelector('#export-dialog[open]');
  await tab.evaluate(() => {
    globalThis.exportSeen = [];
    if (globalThis.exportWatched) return;
    globalThis.exportWatched = true;
    const meter = document.getElementById('export-meter');
    new MutationObserver((records) => {
      for (const record of records) for (const node of record.addedNodes) globalThis.exportSeen.push({ text: node.textContent, value: meter.value, max: meter.max });
    }).observe(document.getElementById('export-status'), { childList: true });
  });
  await tab.click(`#export-dialog [data-action="${choice}"]`);
  await waitFor(() => tab.evaluate(() => !document.getElementById('export-result-actions').hidden), 'the export result', 90_000);
  return tab.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    return {
      status: $('export-status').textContent,
      error: $('export-status').classList.contains('export-error'),
      summary: $('export-summary').hidden ? null : $('export-summary').textContent,
      location: $('export-location').hidden ? null : $('export-location').textContent,
      seen: globalThis.exportSeen,
    };
  });
}

/**
 * The statuses shown: percentages that only grow, the meter filled to its end (reports are rate
 * limited, so the last percentage may be replaced by the verification stage at once), and one of
 * the closing stages just before the result (the last report and the answer can arrive together,
 * and then the page never shows the final stage).
 */
function assertFilled(seen, closingStages) {
  const shown = JSON.stringify(seen);
  const percentages = seen.filter((entry) => /^\d+%$/.test(entry.text)).map((entry) => Number.parseInt(entry.text, 10));
  assert.ok(percentages.length > 0, shown);
  assert.deepEqual(percentages, [...percentages].sort((a, b) => a - b), shown);
  assert.ok(seen.some((entry) => entry.max > 1 && entry.value === entry.max), shown);
  assert.ok(closingStages.includes(seen.at(-2)?.text), shown);
}

/** The attachments of a stored record: each attachment's document entry and the SHA-256 of its stored file. */
async function storedFiles(name, record) {
  const project = join(session.host.root, 'projects', name);
  return Promise.all(record.graph.attachments.map(async (attachment) => ({
    name: attachment.name,
    mime: attachment.mime,
    sha256: digest(await readFile(join(project, record.files[attachment.id]))),
  })));
}

test('a graph built from nothing survives backup, deletion, import and a presentation ZIP opened offline', { skip, timeout: 300_000 }, async () => {
  // Build: a blank graph with its own node type, two nodes, a link, an image and a recording, a plan.
  await tab.click('[data-action="new-graph"]');
  await tab.click('#editor-dialog [data-action="create-blank"]');
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
  await tab.click('#graph-title-button');
  await tab.fill('#editor-form [name="title"]', 'Harbour round trip');
  await submitEditor(tab);
  await addType(tab, 'node', 'Vessel');

  await addNode(tab, 'Person', 'Talvo Renn');
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await addNode(tab, 'Vessel', 'Marigold');
  await queueDialog({ files: [media.files.jpeg, media.files.mp3] });
  await tab.click('#detail-support [data-action="add-file"]');
  await waitFor(async () => (await tab.$$('#detail-support .attachment-card')).length === 2, 'the two attachment cards');
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await addLink(tab, 'Talvo Renn', 'perpetrator in', 'Marigold');

  await tab.click('[data-action="navigation-edit"]');
  await waitFor(() => tab.evaluate(() => document.getElementById('planning-dialog').open), 'the planner');
  await tab.getByRole('button', { name: 'Add Full graph view', exact: true }).click();
  await tab.getByRole('button', { name: 'Add Node · Marigold', exact: true }).click();
  await tab.click('#planning-dialog button[type="submit"]');
  await waitFor(() => tab.evaluate(() => !document.getElementById('planning-dialog').open), 'the planner to close');
  await waitFor(async () => (await tab.textContent('#local-save-status')) === 'Saved locally', 'the autosave');

  const built = await waitFor(async () => {
    const found = await recordTitled(session.host, 'Harbour round trip');
    return found?.record.graph.navigation?.steps.length === 2 && found;
  }, 'the saved graph with its plan');
  const original = built.record.graph;
  assert.deepEqual(original.nodes.map((node) => node.label), ['Talvo Renn', 'Marigold']);
  assert.equal(original.edges.length, 1);
  const originals = [
    { name: 'café portrait.jpg', mime: 'image/jpeg', sha256: digest(await readFile(media.files.jpeg)) },
    { name: media.audioName, mime: 'audio/mpeg', sha256: digest(await readFile(media.files.mp3)) },
  ];
  assert.deepEqual(await storedFiles(built.name, built.record), originals);

  // Back up through the export dialog: progress to 100 % and the folder shown.
  const backups = join(folder, 'backups');
  await mkdir(backups);
  await queueDialog({ folder: backups });
  const backup = await exportThrough('export-editable');
  assert.deepEqual([backup.status, backup.error], ['Backup complete', false], backup.summary);
  assertFilled(backup.seen, ['Verifying backup…', 'Finishing verified backup…']);
  assert.match(backup.summary, /^The last saved graph and all its attachments were copied and verified/);
  const [backupName] = await readdir(backups);
  assert.equal(backup.location, join(backups, backupName));
  assert.match(backupName, /^Graph-Harbour round trip - Editable-[A-Za-z0-9]{6}$/);
  assert.deepEqual(JSON.parse(await readFile(join(backup.location, 'graph.json'), 'utf8')), original);
  await tab.screenshot({ path: '/tmp/round-trip-backup.png' });
  await tab.click('#export-dialog [data-action="export-done"]');

  // Delete it from the saved graphs, answering the question.
  await tab.click('[data-action="saved-graphs"]');
  await tab.click(`#editor-dialog [data-action="delete-local-graph"][data-id="${original.graph.id}"]`);
  assert.equal(await tab.textContent('#editor-dialog h2'), 'Delete saved graph?');
  await tab.click('#editor-dialog [data-action="confirm-delete-graph"]');
  await waitFor(async () => (await toast()) === 'Deleted Harbour round trip.', 'the deletion');
  const listed = (await session.host.request('POST', '/invoke/list_projects', {})).value;
  assert.ok(!listed.some((entry) => entry.id === original.graph.id), 'the graph is gone from the list');
  await tab.keyboard.press('Escape');

  // Import the backup folder. The deleted project keeps its folder, so only a separate copy can come in.
  await clearToast();
  await queueDialog({ folder: backup.location });
  await queueDialog({ button: 'Import separate copy' });
  const dialogsBefore = (await session.host.request('GET', '/test/dialogs')).value.length;
  await tab.click('[data-action="open-graph"]');
  await notInert('the import to end');
  const asked = (await session.host.request('GET', '/test/dialogs')).value.slice(dialogsBefore);
  assert.deepEqual(asked.map((dialog) => dialog.title), ['Import graph — select a graph folder or its parent', 'Graph already in library']);
  assert.deepEqual(asked[1].buttons, ['Import separate copy', 'Cancel']);
  const title = 'Harbour round trip (imported copy)';
  await waitFor(async () => (await toast()) !== '', 'the import toast');
  assert.equal(await toast(), `Imported ${title}. Saved on this computer.`);
  const imported = await recordTitled(session.host, title);
  assert.ok(imported, 'the imported copy is in the library');
  assert.equal(imported.record.revision, 1);
  const copy = imported.record.graph;
  assert.match(copy.graph.id, /^graph-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.deepEqual({ ...copy, graph: { ...copy.graph, id: original.graph.id, title: original.graph.title } }, original);
  assert.deepEqual(await storedFiles(imported.name, imported.record), originals);
  assert.equal((await tab.textContent('#graph-title-button')).trim(), `${title} ✎`);
  assert.deepEqual(await tab.$$eval('#entity-list .entity-row strong', (rows) => rows.map((row) => row.textContent)), ['Talvo Renn', 'Marigold']);
  assert.equal(await tab.$$eval('#graph-viewport > .graph-edge', (links) => links.length), 1);
  await tab.screenshot({ path: '/tmp/round-trip-imported.png' });

  // A presentation ZIP of the imported graph through the dialog, unpacked and opened from file://.
  const zip = join(folder, 'Harbour.zip');
  await queueDialog({ save: zip });
  const presentation = await exportThrough('export-presentation');
  assert.deepEqual([presentation.status, presentation.error], ['Presentation complete', false], presentation.summary);
  assertFilled(presentation.seen, ['Verifying ZIP…', 'Publishing verified ZIP…']);
  await tab.click('#export-dialog [data-action="export-done"]');
  const entries = storedEntries(await readFile(zip));
  const top = entries[0].name;
  const page = entries.find((entry) => entry.name === `${top}${top.slice(0, -1)}.html`);
  assert.ok(page, `the viewer page in ${entries.map((entry) => entry.name).join(', ')}`);
  const unpacked = join(folder, 'unpacked');
  await unpackEntries(entries, unpacked);
  for (const [index, attachment] of copy.attachments.entries()) {
    assert.equal(digest(await readFile(join(unpacked, top, attachment.path))), originals[index].sha256, attachment.path);
  }

  const { tab: viewer, errors, outside } = await openOffline(session.browser, join(unpacked, page.name));
  await waitFor(() => viewer.evaluate(() => document.querySelectorAll('#graph-viewport .graph-node').length === 2), 'the two nodes');
  await waitFor(() => viewer.evaluate(() => !document.getElementById('ordered-navigation').hidden), 'the plan controls');
  const shown = await viewer.evaluate(() => ({
    heading: document.getElementById('case-title').textContent,
    labels: [...document.querySelectorAll('#graph-viewport .graph-node')].map((node) => node.textContent.trim()),
    links: document.querySelectorAll('#graph-viewport .graph-edge').length,
    counter: document.querySelector('#ordered-navigation').textContent.replace(/\s+/g, ' ').trim().endsWith('1 / 2'),
  }));
  assert.deepEqual(shown, { heading: title, labels: ['Talvo Renn', 'Marigold'], links: 1, counter: true });
  await viewer.waitForTimeout(300);
  await viewer.screenshot({ path: '/tmp/round-trip-viewer.png' });
  assert.deepEqual(errors, []);
  assert.deepEqual(outside, []);
  await viewer.close();
  assert.deepEqual(session.problems, []);
});
