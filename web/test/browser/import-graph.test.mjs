// Importing a graph folder from the studio's header through the real native import (test host): an
// extracted backup of the example with a presentation folder beside it, the same graph again as a
// separate copy, and folders that import nothing. The dialog answers are queued in the host.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cp, mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { paths, skip, temporaryFolder, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let parent;
let example;

const toast = () =>
  session.tab.evaluate(() => ({ text: document.getElementById('toast').textContent, error: document.getElementById('toast').classList.contains('error') }));
const queueDialog = async (answer) => assert.equal((await session.host.request('POST', '/test/dialog', answer)).status, 204);
const shownDialogs = async () => (await fetch(session.host.url('/test/dialogs'))).json();
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const projectFolder = (id) => join(session.host.root, 'projects', createHash('sha256').update(id).digest('hex'));

async function importFrom(folder, ...answers) {
  await queueDialog({ folder });
  for (const answer of answers) await queueDialog(answer);
  const before = (await shownDialogs()).length;
  await session.tab.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await session.tab.click('[data-action="open-graph"]');
  await waitFor(async () => !(await session.tab.evaluate(() => document.getElementById('app').inert)), 'the import to end');
  return (await shownDialogs()).slice(before);
}

before(async () => {
  if (skip) return;
  session = await openStudioSession();
  example = JSON.parse(await readFile(join(paths.example, 'graph.json'), 'utf8'));
  parent = await temporaryFolder('import');
  await cp(paths.example, join(parent, 'Graph-Orlanmere - Editable-Ab12Cd'), { recursive: true });
  await mkdir(join(parent, 'Presentation-Orlanmere'));
  await writeFile(join(parent, 'Presentation-Orlanmere', 'index.html'), '<p>viewer</p>');
});

after(async () => {
  await session?.close();
});

test('an extracted backup imports with every attachment byte for byte and a notice about the presentation folder', { skip }, async () => {
  const dialogs = await importFrom(parent);
  await waitFor(async () => (await toast()).text !== '', 'the toast');
  assert.deepEqual(await toast(), { text: `Imported ${example.graph.title}. Saved on this computer.`, error: false });
  assert.deepEqual(dialogs.map((dialog) => dialog.title), [
    'Import graph — select a graph folder or its parent',
    'Graph imported — presentation folders also found',
  ]);
  assert.match(dialogs[1].message, /^Imported the editable graph from ".*Graph-Orlanmere - Editable-Ab12Cd"\.\n\nFound 1 possible presentation folder\(s\)[^]*• Presentation-Orlanmere\n\n/);

  const record = JSON.parse(await readFile(join(projectFolder(example.graph.id), 'current.json'), 'utf8'));
  assert.equal(record.revision, 1);
  assert.deepEqual(record.graph, example);
  assert.equal(Object.keys(record.files).length, example.attachments.length);
  for (const attachment of example.attachments) {
    const stored = await readFile(join(projectFolder(example.graph.id), record.files[attachment.id]));
    const source = await readFile(join(paths.example, attachment.path));
    assert.equal(digest(stored), digest(source), attachment.path);
  }
  const labels = await session.tab.evaluate(() => [...document.querySelectorAll('#graph-viewport > .graph-node')].length);
  assert.equal(labels, example.nodes.length);
  await session.tab.screenshot({ path: '/tmp/import-imported.png' });
});

test('the same graph again is imported only as a separate copy after the question', { skip }, async () => {
  const dialogs = await importFrom(parent, { button: 'Import separate copy' });
  await waitFor(async () => (await toast()).text !== '', 'the toast');
  assert.deepEqual(await toast(), { text: `Imported ${example.graph.title} (imported copy). Saved on this computer.`, error: false });
  const question = dialogs.find((dialog) => dialog.title === 'Graph already in library');
  assert.deepEqual(question.buttons, ['Import separate copy', 'Cancel']);
  assert.ok(question.message.startsWith(`‘${example.graph.title}’ has the same graph ID as a project already in this library.`));
  assert.ok(question.message.includes('\n\nFound 1 possible presentation folder(s)'));
  assert.ok(!dialogs.some((dialog) => dialog.title.startsWith('Graph imported')), 'the notice came with the question');

  const listed = (await session.host.request('POST', '/invoke/list_projects', {})).value;
  assert.equal(listed.filter((entry) => entry.title === `${example.graph.title} (imported copy)`).length, 1);
});

test('folders that hold no single good graph import nothing', { skip }, async () => {
  const titleBefore = await session.tab.evaluate(() => document.getElementById('graph-title-button').textContent);
  const listedBefore = (await session.host.request('POST', '/invoke/list_projects', {})).value;

  const empty = await temporaryFolder('import-empty');
  const boxes = await importFrom(empty);
  assert.equal(boxes.at(-1).title, 'Could not import graph');
  assert.match(boxes.at(-1).message, /^No editable graph found in /);
  assert.equal((await toast()).text, '', 'a search failure is told in its box only');

  const broken = await temporaryFolder('import-broken');
  await writeFile(join(broken, 'graph.json'), '{"schemaVersion": 1,');
  await importFrom(broken);
  await waitFor(async () => (await toast()).error, 'the refusal');
  assert.match((await toast()).text, /^Could not import graph: Cannot read graph\.json in ".*import-broken.*": /);

  assert.equal(await session.tab.evaluate(() => document.getElementById('graph-title-button').textContent), titleBefore);
  assert.deepEqual((await session.host.request('POST', '/invoke/list_projects', {})).value, listedBefore);
  assert.deepEqual(session.problems, []);
});
