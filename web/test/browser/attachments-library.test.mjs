// The studio's attachments and library screens in Chromium through the test host: files and an
// audio file with its transcript attached to a node through the native file dialog, the numbered
// cards, reordering, file details and removal, all as the autosave writes them; then the saved
// graphs list, opening, deleting after a question, and new graphs from the templates.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, newPage, paths, skip, startHost, temporaryFolder, waitFor } from './harness.mjs';
import { attachableMedia, exampleAttachments } from './example.mjs';

let host;
let browser;
let tab;
let folder;
const media = {};
const problems = [];

/** Every saved graph's current record in the library, by graph id. */
async function storedRecords() {
  const projects = join(host.root, 'projects');
  const records = new Map();
  for (const folder of await readdir(projects)) {
    if (!/^[0-9a-f]{64}$/.test(folder)) continue;
    const record = JSON.parse(await readFile(join(projects, folder, 'current.json'), 'utf8'));
    records.set(record.graph.graph.id, record);
  }
  return records;
}
const listed = async () => (await host.request('POST', '/invoke/list_projects', {})).value;
const saveStatus = () => tab.evaluate(() => document.getElementById('local-save-status').textContent);
const savedLocally = () => waitFor(async () => (await saveStatus()) === 'Saved locally', 'the autosave');
const toast = () => tab.evaluate(() => ({ text: document.getElementById('toast').textContent, error: document.getElementById('toast').classList.contains('error') }));
const title = async () => (await tab.evaluate(() => document.getElementById('graph-title-button').textContent)).replace(' ✎', '');
const queueDialog = async (answer) => assert.equal((await host.request('POST', '/test/dialog', answer)).status, 204);

async function openStudio() {
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
}

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  await openStudio();

  // The files the dialog answers: the example's first JPEG, one of its recordings and a
  // transcript export written for that recording.
  folder = await temporaryFolder('media');
  Object.assign(media, await attachableMedia(paths.example, folder));
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

/** Selects the node and opens its detail dialog (the preview's "Edit details" action). */
async function openDetails(id) {
  await tab.click(`#entity-list [data-select-node="${id}"]`);
  await tab.evaluate(() => {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.action = 'open-details';
    document.getElementById('app').append(button);
    button.click();
    button.remove();
  });
  await tab.waitForSelector('#detail-dialog[open] #detail-support');
}

const cards = () =>
  tab.evaluate(() =>
    [...document.querySelectorAll('#detail-support .attachment-card')].map((card) => ({
      id: card.dataset.sortRow,
      toggle: card.querySelector('.attachment-toggle').textContent,
      actions: [...card.querySelectorAll('.attachment-actions a, .attachment-actions button, .attachment-actions .missing')].map((element) => element.textContent),
    })),
  );

/** Expands the card of an attachment unless it is open, and answers its locator. */
async function expandCard(id) {
  const card = tab.locator(`#detail-support .attachment-card[data-sort-row="${id}"]`);
  if ((await card.locator('.attachment-toggle').getAttribute('aria-expanded')) !== 'true') await card.locator('.attachment-toggle').click();
  return card;
}

test('files and an audio recording with its transcript are attached, ordered, described and removed', { skip, timeout: 120_000 }, async () => {
  const [graphId] = (await storedRecords()).keys();
  const start = (await storedRecords()).get(graphId);
  const node = start.graph.nodes.find((candidate) => candidate.attachmentIds.length === 0);
  await openDetails(node.id);
  const notes = await tab.evaluate(() => [...document.querySelectorAll('#detail-support p.muted-copy')].map((p) => p.textContent));
  assert.ok(notes.includes('No files attached yet. Add an image, document, or other local file.'), notes.join(' | '));

  // A picked image: copied into the library, listed on the node and written by the autosave.
  await queueDialog({ files: [media.files.jpeg] });
  await tab.click('#detail-support [data-action="add-file"]');
  await waitFor(async () => (await cards()).length === 1, 'the image card');
  assert.deepEqual(await toast(), { text: '1 file(s) attached. Autosave will keep them on this computer.', error: false });
  await savedLocally();
  let record = (await storedRecords()).get(graphId);
  const image = record.graph.attachments.at(-1);
  assert.match(image.path, /^assets\/asset-[0-9a-f-]{36}-cafe-portrait\.jpg$/);
  assert.deepEqual({ name: image.name, mime: image.mime, source: image.source }, { name: 'café portrait.jpg', mime: 'image/jpeg', source: '' });
  assert.deepEqual(record.graph.nodes.find((item) => item.id === node.id).attachmentIds, [image.id]);

  const card = await expandCard(image.id);
  assert.ok(await card.locator('img').evaluate(async (element) => (await element.decode(), element.naturalWidth)) > 0, 'the picture loads');
  assert.deepEqual((await cards())[0], { id: image.id, toggle: '1café portrait.jpg▸', actions: ['Open ↗', 'Save copy', 'Edit details', 'Remove'] });

  // A recording with its transcript export: the audio is listed, the transcript linked from it.
  await queueDialog({ files: [media.files.transcript, media.files.mp3] });
  await tab.click('#detail-support [data-action="add-audio-transcript"]');
  await waitFor(async () => (await cards()).length === 2, 'the audio card');
  assert.deepEqual(await toast(), { text: 'Audio and transcript attached. Expand Transcript to follow playback.', error: false });
  await savedLocally();
  record = (await storedRecords()).get(graphId);
  const [audio, transcript] = record.graph.attachments.slice(-2);
  assert.deepEqual([audio.name, audio.mime, audio.transcriptId], ['Nell Ardine remembers', 'audio/mpeg', transcript.id]);
  assert.deepEqual([transcript.name, transcript.mime], ['transcript.json', 'application/json']);
  assert.deepEqual(record.graph.nodes.find((item) => item.id === node.id).attachmentIds, [image.id, audio.id]);
  await expandCard(audio.id);
  assert.deepEqual((await cards())[1].actions, [
    'Open ↗', 'Save copy', 'Edit details', 'Remove', 'Replace transcript', 'Remove transcript', 'Save transcript',
  ]);

  // A transcript that names another recording is refused and changes nothing.
  await queueDialog({ files: [media.files.jpeg, media.files.transcript] });
  await tab.click('#detail-support [data-action="add-audio-transcript"]');
  await waitFor(async () => (await toast()).error, 'the refusal');
  assert.equal((await toast()).text, `Could not attach transcript: This transcript belongs with ${media.audioName}. Select that audio file.`);
  assert.equal((await cards()).length, 2);

  // Reordering with the keyboard on the second card's handle.
  await tab.focus(`#detail-support [data-sort-row="${audio.id}"] [data-sort-handle]`);
  await tab.keyboard.press('ArrowUp');
  await waitFor(async () => (await toast()).text === 'Attachment order saved.', 'the move');
  assert.deepEqual((await cards()).map((item) => item.id), [audio.id, image.id]);
  await savedLocally();
  record = (await storedRecords()).get(graphId);
  assert.deepEqual(record.graph.nodes.find((item) => item.id === node.id).attachmentIds, [audio.id, image.id]);

  // File details: a blank name is refused; the description is removed when emptied.
  await (await expandCard(image.id)).locator('[data-action="edit-attachment"]').click();
  await tab.waitForSelector('#editor-dialog[open] #editor-form');
  assert.equal(await tab.textContent('#dialog-body h2'), 'File details');
  assert.equal(await tab.textContent('#dialog-body .detail-kicker'), 'ATTACHMENT / METADATA');
  await tab.fill('#editor-form [name="name"]', '   ');
  await tab.click('#editor-dialog button[type="submit"]');
  assert.equal(await tab.textContent('#dialog-error'), 'Give this file a display name.');
  await tab.fill('#editor-form [name="name"]', '  Portrait of the keeper ');
  await tab.fill('#editor-form [name="description"]', 'For a moment');
  await tab.fill('#editor-form [name="source"]', ' Society archive ');
  await tab.click('#editor-dialog button[type="submit"]');
  await savedLocally();
  await (await expandCard(image.id)).locator('[data-action="edit-attachment"]').click();
  await tab.fill('#editor-form [name="description"]', '  ');
  await tab.click('#editor-dialog button[type="submit"]');
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
  await savedLocally();
  record = (await storedRecords()).get(graphId);
  const described = record.graph.attachments.find((item) => item.id === image.id);
  assert.deepEqual(described, { id: image.id, path: image.path, name: 'Portrait of the keeper', mime: 'image/jpeg', source: 'Society archive' });
  assert.match((await cards())[1].toggle, /Portrait of the keeper/);

  // Removing the transcript, then both files: the document keeps none of them.
  await (await expandCard(audio.id)).locator('[data-action="remove-transcript"]').click();
  await savedLocally();
  record = (await storedRecords()).get(graphId);
  assert.equal(record.graph.attachments.some((item) => item.id === transcript.id), false);
  assert.equal(record.graph.attachments.find((item) => item.id === audio.id).transcriptId, undefined);
  assert.deepEqual((await cards())[0].actions.slice(4), ['Add transcript']);
  for (const id of [audio.id, image.id]) {
    await (await expandCard(id)).locator('[data-action="remove-attachment"]').click();
    await waitFor(async () => !(await cards()).some((item) => item.id === id), 'the card to go');
  }
  await savedLocally();
  record = (await storedRecords()).get(graphId);
  assert.deepEqual(record.graph.nodes.find((item) => item.id === node.id).attachmentIds, []);
  assert.deepEqual(record.graph.attachments.map((item) => item.id), start.graph.attachments.map((item) => item.id));
  await tab.click('#detail-dialog [data-action="close-detail"]');
  assert.deepEqual(problems, []);
});

/** Opens "Saved graphs" and answers its rows: title, line under it, whether deletable. */
async function savedGraphRows() {
  await tab.click('[data-action="saved-graphs"]');
  await tab.waitForSelector('#editor-dialog[open] .saved-graph-list');
  return tab.evaluate(() =>
    [...document.querySelectorAll('#dialog-body .saved-graph-item')].map((item) => ({
      id: item.querySelector('.saved-graph-row').dataset.id,
      title: item.querySelector('.saved-graph-row strong').textContent,
      deletable: item.querySelector('[data-action="delete-local-graph"]') !== null,
    })),
  );
}

/** Chooses a starting point in "Start a graph" and waits for the autosave to write the graph. */
async function startGraph(text) {
  await tab.click('[data-action="new-graph"]');
  await tab.click(`#dialog-body .welcome-actions button:text-is("${text}")`);
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
  await savedLocally();
}

test('saved graphs are listed newest first, opened, deleted after a question, and begun from templates', { skip, timeout: 120_000 }, async () => {
  const exampleTitle = await title();
  const [exampleId] = (await storedRecords()).keys();

  // A blank graph is a new graph that the autosave writes as its own project.
  await startGraph('＋ Blank graph');
  assert.equal(await title(), 'Untitled graph');
  const blankId = [...(await storedRecords()).keys()].find((id) => id !== exampleId);
  assert.ok(blankId, 'the blank graph was saved');
  assert.deepEqual(await savedGraphRows(), [
    { id: blankId, title: 'Untitled graph', deletable: true },
    { id: exampleId, title: exampleTitle, deletable: true },
  ]);

  // Opening the other graph shows it.
  await tab.click(`#dialog-body [data-action="open-local-graph"][data-id="${exampleId}"]`);
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
  assert.equal(await title(), exampleTitle);
  assert.deepEqual(await toast(), { text: `Opened ${exampleTitle}.`, error: false });

  // Deleting asks first; Escape and Cancel go back to the list, the second answer deletes.
  await savedGraphRows();
  await tab.click(`#dialog-body [data-action="delete-local-graph"][data-id="${blankId}"]`);
  assert.equal(await tab.textContent('#dialog-body h2'), 'Delete saved graph?');
  assert.equal(await tab.textContent('#dialog-body .muted-copy'), 'This cannot be undone in the app. Exported copies are unaffected.');
  assert.equal(await tab.evaluate(() => document.activeElement.textContent), 'Cancel');
  await tab.keyboard.press('Escape');
  await tab.waitForSelector('#editor-dialog[open] .saved-graph-list');
  await tab.click(`#dialog-body [data-action="delete-local-graph"][data-id="${blankId}"]`);
  await tab.click('#dialog-body [data-action="cancel-delete-graph"]');
  await tab.waitForSelector('#editor-dialog[open] .saved-graph-list');
  await tab.click(`#dialog-body [data-action="delete-local-graph"][data-id="${blankId}"]`);
  await tab.click('#dialog-body [data-action="confirm-delete-graph"]');
  await waitFor(async () => (await toast()).text === 'Deleted Untitled graph.', 'the deletion');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('#dialog-body .saved-graph-item').length), 1);
  assert.deepEqual((await listed()).map((entry) => entry.id), [exampleId]);
  assert.equal(await title(), exampleTitle);
  await tab.click('#dialog-body [data-action="close-dialog"]');

  // The example as a template twice: two new projects, each with its own id.
  await startGraph('↗ Orlanmere demo');
  await startGraph('↗ Orlanmere demo');
  const entries = await listed();
  assert.equal(entries.length, 3);
  assert.deepEqual(entries.map((entry) => entry.title), [exampleTitle, exampleTitle, exampleTitle]);
  assert.equal(new Set(entries.map((entry) => entry.id)).size, 3);
  const openId = entries[0].id;
  const copy = (await storedRecords()).get(openId);
  assert.equal(copy.graph.attachments.length, (await exampleAttachments(paths.example)).length);

  // Deleting the open graph says so and leaves a new blank graph that is not written.
  await savedGraphRows();
  await tab.click(`#dialog-body [data-action="delete-local-graph"][data-id="${openId}"]`);
  assert.equal(
    await tab.textContent('#dialog-body .muted-copy'),
    'This cannot be undone in the app. Exported copies are unaffected. The current graph will close, including any unsaved changes.',
  );
  await tab.click('#dialog-body [data-action="confirm-delete-graph"]');
  await waitFor(async () => (await toast()).text === `Deleted ${exampleTitle}.`, 'the deletion of the open graph');
  assert.equal(await title(), 'Untitled graph');
  assert.equal(await tab.evaluate(() => document.getElementById('dirty-dot').hidden), true);
  assert.equal((await listed()).length, 2);
  await tab.click('#dialog-body [data-action="close-dialog"]');
  assert.deepEqual(problems, []);
});
