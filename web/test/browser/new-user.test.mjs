// A new user builds a small case graph from nothing in the real studio page (Chromium through the
// test host): a blank graph with its own types, three nodes and two links, a node relabelled with
// notes and an icon from the picker, an image and a recording with its transcript attached,
// ordered and described, and a node deleted. After a reload the library holds exactly that.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, newPage, paths, skip, startHost, temporaryFolder, waitFor } from './harness.mjs';
import { attachableMedia } from './example.mjs';
import * as editing from './studio-editing.mjs';

let host;
let browser;
let tab;
let folder;
let media;
const problems = [];

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  tab.on('dialog', (dialog) => dialog.accept());
  folder = await temporaryFolder('new-user');
  media = await attachableMedia(paths.example, folder);
  await openStudio();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function openStudio() {
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
}

/** The current record of the saved graph titled `title`. */
async function storedGraph(title) {
  const projects = join(host.root, 'projects');
  for (const name of await readdir(projects)) {
    if (!/^[0-9a-f]{64}$/.test(name)) continue;
    const record = JSON.parse(await readFile(join(projects, name, 'current.json'), 'utf8'));
    if (record.graph.graph.title === title) return record;
  }
  return null;
}

const saved = () => waitFor(async () => (await tab.textContent('#local-save-status')) === 'Saved locally', 'the autosave');
const submitEditor = () => editing.submitEditor(tab);
const submitDetail = () => tab.click('#detail-dialog button[type="submit"]');
const queueDialog = (answer) => host.request('POST', '/test/dialog', answer);

const addType = (kind, label, extra) => editing.addType(tab, kind, label, extra);
const addNode = (typeLabel, label) => editing.addNode(tab, typeLabel, label);
const addLink = (from, relationship, to) => editing.addLink(tab, from, relationship, to);

const cardIds = () => tab.$$eval('#detail-support .attachment-card', (cards) => cards.map((card) => card.dataset.sortRow));

test('a new user builds a case graph from nothing and finds it again after a reload', { skip, timeout: 180_000 }, async () => {
  await tab.click('[data-action="new-graph"]');
  await tab.click('#editor-dialog [data-action="create-blank"]');
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
  assert.equal((await tab.textContent('#graph-title-button')).trim(), 'Untitled graph ✎');

  await tab.click('#graph-title-button');
  await tab.fill('#editor-form [name="title"]', '  Harbour case ');
  await tab.fill('#editor-form [name="description"]', 'Who put out the light?');
  await submitEditor();
  await addType('node', 'Vessel');
  await addType('node', 'Record');
  await addType('edge', 'sailed past', () => tab.selectOption('#editor-form [name="directed"]', 'true'));

  await addNode('Vessel', 'Marigold');
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await addNode('Person', 'Talvo Renn');
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await addLink('Marigold', 'sailed past', 'Talvo Renn');

  // The third node: files attached while its details are open, then relabelled with notes and an icon.
  await addNode('Record', 'Oil ledger');
  await queueDialog({ files: [media.files.jpeg] });
  await tab.click('#detail-support [data-action="add-file"]');
  await waitFor(async () => (await cardIds()).length === 1, 'the image card');
  await queueDialog({ files: [media.files.transcript, media.files.mp3] });
  await tab.click('#detail-support [data-action="add-audio-transcript"]');
  await waitFor(async () => (await cardIds()).length === 2, 'the audio card');
  const [imageId, audioId] = await cardIds();
  await tab.focus(`#detail-support [data-sort-row="${audioId}"] [data-sort-handle]`);
  await tab.keyboard.press('ArrowUp');
  await waitFor(async () => (await cardIds())[0] === audioId, 'the reordering');
  await tab.click(`#detail-support [data-sort-row="${imageId}"] .attachment-toggle`);
  await tab.click(`#detail-support [data-sort-row="${imageId}"] [data-action="edit-attachment"]`);
  await tab.fill('#editor-form [name="description"]', 'Page 12, water-stained.');
  await submitEditor();
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });

  await tab.fill('#detail-form [name="label"]', 'Oil accounts');
  await tab.fill('#detail-form [name="notes"]', 'Found in the attic in 1957.');
  await tab.click('#detail-form label.node-visual-card:has(input[value="icon"])');
  await tab.click('#detail-form [data-choose-icon]');
  await tab.fill('dialog.icon-picker input[type="search"]', 'book open');
  await tab.click('dialog.icon-picker [data-icon-name="book-open"]');
  await submitDetail();
  await tab.waitForSelector('#detail-dialog', { state: 'hidden' });
  await addLink('Talvo Renn', 'perpetrator in', 'Oil accounts');

  // A fourth node, deleted again from its details (the confirmation is accepted).
  await addNode('Vessel', 'Mistake');
  await tab.click('#detail-support [data-action="delete-node"]');
  await tab.waitForSelector('#detail-dialog', { state: 'hidden' });
  await saved();

  await openStudio();
  assert.equal((await tab.textContent('#graph-title-button')).trim(), 'Harbour case ✎');
  assert.deepEqual(
    await tab.$$eval('#entity-list .entity-row strong', (rows) => rows.map((row) => row.textContent)),
    ['Marigold', 'Talvo Renn', 'Oil accounts'],
  );
  assert.equal(await tab.$$eval('#graph-viewport > .graph-edge', (links) => links.length), 2);
  assert.equal(await tab.getAttribute('.graph-node:nth-last-child(1) svg.node-icon', 'data-icon'), 'book-open');

  const { graph } = await storedGraph('Harbour case');
  assert.equal(graph.graph.description, 'Who put out the light?');
  assert.deepEqual(graph.nodeTypes.map((type) => type.label), ['Person', 'Event', 'Vessel', 'Record']);
  assert.deepEqual(graph.edgeTypes.map((type) => [type.label, type.directed]), [['perpetrator in', true], ['victim in', true], ['sailed past', true]]);
  const [marigold, talvo, ledger] = graph.nodes;
  assert.deepEqual(graph.nodes.map((node) => node.label), ['Marigold', 'Talvo Renn', 'Oil accounts']);
  assert.equal(ledger.notes, 'Found in the attic in 1957.');
  assert.deepEqual(ledger.appearance, { visual: { kind: 'icon', name: 'book-open' } });
  assert.deepEqual(graph.edges.map((edge) => [edge.sourceId, edge.targetId]), [[marigold.id, talvo.id], [talvo.id, ledger.id]]);
  assert.deepEqual(ledger.attachmentIds, [audioId, imageId]);
  const byId = new Map(graph.attachments.map((attachment) => [attachment.id, attachment]));
  assert.equal(byId.get(imageId).description, 'Page 12, water-stained.');
  assert.equal(byId.get(audioId).mime, 'audio/mpeg');
  assert.equal(graph.attachments.length, 3, 'the image, the recording and its transcript');
  assert.deepEqual(graph.layout.positions2d.map((point) => point.id), [marigold.id, talvo.id, ledger.id]);

  // The native side opens what was saved: the document passes its validation again.
  const opened = await host.request('POST', '/invoke/open_project', { id: graph.graph.id });
  assert.equal(opened.status, 200, JSON.stringify(opened.value));
  assert.deepEqual(opened.value.graph, graph);
  assert.deepEqual(problems, []);
});
