// The studio's attachment logic without a page: safe file names and new records, the clean-up of
// unreferenced attachments, adding picked files and pairing transcripts with audio, reordering,
// and the attachment cards' markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newAttachmentRecord, safeFileName } from '../studio/attachments/safe-name.js';
import { pruneAttachments } from '../studio/attachments/prune.js';
import { addAttachmentFiles, addTranscriptFiles } from '../studio/attachments/attach-files.js';
import { moveAttachment, removeAttachment, removeTranscript } from '../studio/attachments/attachment-edits.js';
import { attachmentListHtml } from '../studio/attachments/attachment-list.js';
import { escapeHtml } from '../shared/dom.js';

test('safe file names keep ASCII letters, digits, dot, underscore and hyphen', () => {
  const safe150 = `${'a'.repeat(50)}${'b'.repeat(50)}${'c'.repeat(46)}.txt`;
  const cases = [
    ['café.png', 'cafe-.png'], // NFKD splits é into e and a combining accent, which becomes "-"
    ['report 2024 (final).pdf', 'report-2024-final-.pdf'],
    ['ﬁle①.txt', 'file1.txt'], // compatibility forms decompose to ASCII
    ['Привет', '-'],
    ['日本語 テキスト', '-'],
    ['', 'file'],
    [safe150, safe150.slice(-100)],
    ['x/../../etc/passwd', 'x-..-..-etc-passwd'],
  ];
  for (const [name, expected] of cases) assert.equal(safeFileName(name), expected, name);
  assert.equal(safeFileName(safe150).length, 100);
});

test('a new attachment record has its id, path, name, type and empty source in that order', () => {
  const record = newAttachmentRecord('café.png', 'image/png');
  assert.deepEqual(Object.keys(record), ['id', 'path', 'name', 'mime', 'source']);
  assert.match(record.id, /^asset-[0-9a-f-]{36}$/);
  assert.equal(record.path, `assets/${record.id}-cafe-.png`);
  assert.deepEqual({ ...record, id: 0, path: 0 }, { id: 0, path: 0, name: 'café.png', mime: 'image/png', source: '' });
  assert.notEqual(newAttachmentRecord('a', 'b').id, newAttachmentRecord('a', 'b').id);
});

// A graph of two nodes and a link; a and b share "shared", the link lists "linked", "audio"
// carries the transcript "words", and "stray" is listed by nothing.
function graph() {
  const attachment = (id, extra = {}) => ({ id, path: `assets/${id}.bin`, name: `${id}.bin`, mime: 'application/octet-stream', source: '', ...extra });
  return {
    nodes: [
      { id: 'a', attachmentIds: ['shared', 'audio'] },
      { id: 'b', attachmentIds: ['shared'] },
    ],
    edges: [{ id: 'ab', sourceId: 'a', targetId: 'b', attachmentIds: ['linked'] }],
    attachments: [
      attachment('shared'),
      attachment('audio', { mime: 'audio/mpeg', transcriptId: 'words' }),
      attachment('words', { mime: 'application/json' }),
      attachment('linked'),
      attachment('stray'),
    ],
    navigation: {
      steps: [
        { kind: 'graph' },
        { kind: 'node', id: 'a', attachmentId: 'audio' },
        { kind: 'node', id: 'a', attachmentId: 'shared' },
        { kind: 'edge', id: 'ab', attachmentId: 'linked' },
      ],
    },
  };
}
const assetsOf = (document) => new Map(document.attachments.map((attachment) => [attachment.path, { path: attachment.path }]));
const ids = (list) => list.map((item) => item.id);

test('pruning removes what nothing lists, with its files, transcripts and plan steps', () => {
  const cases = [
    ['nothing changed but the stray file', () => {}, ['shared', 'audio', 'words', 'linked'], 4],
    ['one of two references gone', (d) => d.nodes[1].attachmentIds.splice(0, 1), ['shared', 'audio', 'words', 'linked'], 4],
    ['the last reference gone', (d) => {
      d.nodes[0].attachmentIds.splice(0, 1);
      d.nodes[1].attachmentIds.splice(0, 1);
    }, ['audio', 'words', 'linked'], 3],
    ['an audio file with its transcript', (d) => d.nodes[0].attachmentIds.splice(1, 1), ['shared', 'linked'], 3],
    ['a transcript whose audio dropped it', (d) => delete d.attachments[1].transcriptId, ['shared', 'audio', 'linked'], 4],
    ['a link list emptied', (d) => (d.edges[0].attachmentIds = []), ['shared', 'audio', 'words'], 3],
  ];
  for (const [name, change, kept, steps] of cases) {
    const document = graph();
    const assets = assetsOf(document);
    change(document);
    const result = pruneAttachments(document, assets);
    assert.deepEqual(ids(document.attachments), kept, name);
    assert.deepEqual([...assets.keys()], kept.map((id) => `assets/${id}.bin`), name);
    assert.equal(document.navigation.steps.length, steps, name);
    assert.equal(result.planChanged, steps !== 4, name);
  }
});

test('pruning keeps a plan that is absent or still valid and leaves it untouched', () => {
  const document = graph();
  delete document.navigation;
  assert.deepEqual(pruneAttachments(document, assetsOf(document)).planChanged, false);
  assert.equal(document.navigation, undefined);
});

// A studio record over a document, recording what the operations call.
function fakeApp(document, { selection = { kind: 'node', id: 'a' }, assets = assetsOf(document) } = {}) {
  const calls = [];
  const toasts = [];
  const findItem = (kind, id) => (kind === 'node' ? document.nodes : document.edges).find((item) => item.id === id);
  const app = {
    studio: { graphAssets: assets, attachTarget: null, transcriptTarget: null },
    bridge: { storageLabel: 'on this computer', assetURL: (record) => (record?.url === undefined ? `stored:${record?.path}` : record.url) },
    view: {
      state: { graph: document, presentationMode: false, navigationIndex: 2, selection },
      notify: (message, error = false, ms = 4200) => toasts.push({ message, error, ms }),
      selectedItem: () => (app.view.state.selection ? findItem(app.view.state.selection.kind, app.view.state.selection.id) : undefined),
      audioMarkup: (attachment, url) => `<div class="audio-player" data-src="${url}"></div>`,
    },
    ops: {
      markChanged: () => calls.push('markChanged'),
      renderAll: (full) => calls.push(`renderAll(${full})`),
      sortHandleHtml: (label) => `<button data-sort-handle aria-label="${escapeHtml(label)}"></button>`,
    },
  };
  return { app, calls, toasts };
}

const file = (name, type = '', size = 10, content = '') => ({ name, type, size, text: async () => content });

test('picked files become attachments of the target item, with the toast counting them', () => {
  const document = graph();
  const { app, calls, toasts } = fakeApp(document);
  app.studio.attachTarget = { kind: 'edge', id: 'ab', graph: document };
  const picked = [file('café.png', 'image/png'), file('notes.xyz'), file('c.txt', 'text/plain')];
  addAttachmentFiles(app, picked);
  const added = document.attachments.slice(5);
  assert.deepEqual(added.map(({ name, mime }) => [name, mime]), [
    ['café.png', 'image/png'],
    ['notes.xyz', 'application/octet-stream'],
    ['c.txt', 'text/plain'],
  ]);
  assert.deepEqual(document.edges[0].attachmentIds, ['linked', ...ids(added)]);
  assert.equal(app.studio.graphAssets.get(added[0].path), picked[0]);
  assert.deepEqual(calls, ['markChanged', 'renderAll(false)']);
  assert.deepEqual(toasts, [{ message: '3 file(s) attached. Autosave will keep them on this computer.', error: false, ms: 4200 }]);
});

test('files from a file input go the same way, and the input is cleared whatever happens', () => {
  const document = graph();
  const { app, toasts } = fakeApp(document);
  const input = { files: [file('a.txt', 'text/plain')], value: 'C:\\fakepath\\a.txt' };
  app.studio.attachTarget = { kind: 'node', id: 'b', graph: document };
  addAttachmentFiles(app, { target: input });
  assert.equal(input.value, '');
  assert.equal(document.nodes[1].attachmentIds.length, 2);
  assert.equal(toasts[0].message, '1 file(s) attached. Autosave will keep them on this computer.');

  // A target in another document, a vanished item or presentation mode change nothing.
  const refusals = [
    () => (app.studio.attachTarget = { kind: 'node', id: 'b', graph: graph() }),
    () => (app.studio.attachTarget = { kind: 'node', id: 'gone', graph: document }),
    () => {
      app.studio.attachTarget = { kind: 'node', id: 'b', graph: document };
      app.view.state.presentationMode = true;
    },
  ];
  for (const refuse of refusals) {
    refuse();
    input.value = 'x';
    addAttachmentFiles(app, { target: input });
    assert.equal(input.value, '');
  }
  assert.equal(document.attachments.length, 6);
  assert.equal(toasts.length, 1);
});

function transcriptText(audio = {}, extra = {}) {
  return JSON.stringify({
    format: 'ulmarod.audio-transcript',
    schemaVersion: 1,
    timeUnit: 'milliseconds',
    audio: { file: 'interview.wav', bytes: 1000, mimeType: 'audio/x-wav', ...audio },
    durationMs: 500,
    passages: [{ text: 'Hello', startMs: 0, endMs: 500, words: [{ text: 'Hello', startMs: 0, endMs: 500, startOffset: 0, endOffset: 5 }] }],
    ...extra,
  });
}

test('pairing a transcript with audio refuses wrong selections with their messages', async () => {
  const json = (text = transcriptText(), name = 'transcript.json') => file(name, 'application/json', text.length, text);
  const wav = (name = 'interview.wav', size = 1000) => file(name, 'audio/wav', size);
  const bad = 'Select both the audio file and transcript.json from the same export folder.';
  const cases = [
    ['a new pair: two JSON files', undefined, [json(), json(undefined, 'B.JSON')], bad],
    ['a new pair: audio alone', undefined, [wav()], bad],
    ['a new pair: three files', undefined, [wav(), json(), wav('x.wav')], bad],
    ['a new pair: the wrong audio', undefined, [wav('audio.wav'), json()], 'This transcript belongs with interview.wav. Select that audio file.'],
    ['a new pair: another size', undefined, [wav('interview.wav', 999), json()], 'The audio file size does not match this transcript export. Select the matching audio and transcript.'],
    ['a new pair: not a transcript', undefined, [wav(), json('{"format":1}')], 'Choose an Ulmarod audio transcript export (version 1, milliseconds).'],
    ['existing audio: two files', 'audio', [wav(), json()], 'Select one transcript.json file.'],
    ['existing audio: no JSON', 'audio', [wav()], 'Select one transcript.json file.'],
    ['existing audio: not listed', 'linked', [json()], 'The audio attachment was removed.'],
    ['existing audio: no such attachment', 'gone', [json()], 'The audio attachment was removed.'],
    ['existing audio: no file', 'audio', [json()], 'The audio file is missing. Reattach the audio and transcript together.'],
  ];
  for (const [name, attachmentId, files, message] of cases) {
    const document = graph();
    const assets = assetsOf(document);
    if (name.endsWith('no file')) assets.delete('assets/audio.bin');
    const { app, calls, toasts } = fakeApp(document, { assets });
    app.studio.transcriptTarget = { kind: 'node', id: 'a', graph: document, attachmentId };
    await addTranscriptFiles(app, files);
    assert.deepEqual(toasts, [{ message: `Could not attach transcript: ${message}`, error: true, ms: 8000 }], name);
    assert.equal(document.attachments.length, 5, name);
    assert.deepEqual(calls, [], name);
    assert.equal(app.studio.transcriptTarget, null, name);
  }
});

test('a new audio file and its transcript are attached and linked; the name comes from the export', async () => {
  const cases = [
    [{ displayName: 'Interview, first take', filename: 'x.wav' }, 'Interview, first take', 'audio/x-wav'],
    [{ displayName: '  ', filename: 'Take two' }, 'Take two', 'audio/x-wav'],
    [{}, 'interview.wav', 'audio/x-wav'],
  ];
  for (const [names, expectedName, expectedMime] of cases) {
    const document = graph();
    const { app, calls, toasts } = fakeApp(document);
    const text = transcriptText({}, names);
    const audioFile = file('interview.wav', 'audio/wav', 1000);
    const jsonFile = file('transcript.json', 'application/json', text.length, text);
    app.studio.transcriptTarget = { kind: 'node', id: 'b', graph: document, attachmentId: undefined };
    await addTranscriptFiles(app, [jsonFile, audioFile]);
    const [audio, transcript] = document.attachments.slice(-2);
    assert.equal(audio.name, expectedName);
    assert.equal(audio.mime, expectedMime);
    assert.match(audio.path, /^assets\/asset-[0-9a-f-]+-interview\.wav$/);
    assert.equal(audio.transcriptId, transcript.id);
    assert.deepEqual({ ...transcript, id: 0, path: 0 }, { id: 0, path: 0, name: 'transcript.json', mime: 'application/json', source: '' });
    assert.deepEqual(document.nodes[1].attachmentIds, ['shared', audio.id]);
    assert.equal(app.studio.graphAssets.get(audio.path), audioFile);
    assert.equal(app.studio.graphAssets.get(transcript.path), jsonFile);
    assert.deepEqual(calls, ['markChanged', 'renderAll(false)']);
    assert.deepEqual(toasts, [{ message: 'Audio and transcript attached. Expand Transcript to follow playback.', error: false, ms: 4200 }]);
  }
  // Without an audio type in the export the picked type is used, and without that audio/wav.
  for (const [type, expected] of [['audio/flac', 'audio/flac'], ['', 'audio/wav']]) {
    const document = graph();
    const { app } = fakeApp(document);
    const text = transcriptText({ mimeType: 'video/mp4', bytes: undefined });
    app.studio.transcriptTarget = { kind: 'node', id: 'a', graph: document };
    await addTranscriptFiles(app, [file('interview.wav', type, 5), file('t.json', 'application/json', 1, text)]);
    assert.equal(document.attachments.at(-2).mime, expected);
  }
});

test('replacing the transcript of an audio attachment drops the old one', async () => {
  const document = graph();
  const { app, toasts } = fakeApp(document);
  app.studio.graphAssets.set('assets/audio.bin', { path: 'assets/audio.bin', size: 1000 });
  const text = transcriptText();
  app.studio.transcriptTarget = { kind: 'node', id: 'a', graph: document, attachmentId: 'audio' };
  await addTranscriptFiles(app, [file('new.JSON', 'application/json', text.length, text)]);
  assert.equal(toasts[0].error, false, toasts[0].message);
  const transcript = document.attachments.at(-1);
  assert.equal(document.attachments.find((attachment) => attachment.id === 'audio').transcriptId, transcript.id);
  assert.deepEqual(ids(document.attachments), ['shared', 'audio', 'linked', transcript.id]);
  assert.equal(app.studio.graphAssets.has('assets/words.bin'), false);
  assert.deepEqual(document.nodes[0].attachmentIds, ['shared', 'audio']);
});

test('a pairing whose document changed while the files were read changes nothing', async () => {
  const document = graph();
  const { app, toasts } = fakeApp(document);
  const text = transcriptText();
  const slow = { ...file('transcript.json', 'application/json'), text: async () => {
    app.view.state.graph = graph();
    return text;
  } };
  app.studio.transcriptTarget = { kind: 'node', id: 'a', graph: document };
  await addTranscriptFiles(app, [file('interview.wav', 'audio/wav', 1000), slow]);
  assert.deepEqual(toasts, []);
  assert.equal(document.attachments.length, 5);
});

test('removing unlists from the selected item; the attachment goes with its last reference', () => {
  const document = graph();
  const { app, calls } = fakeApp(document, { selection: { kind: 'node', id: 'b' } });
  removeAttachment(app, 'shared');
  assert.deepEqual(document.nodes[1].attachmentIds, []);
  assert.ok(ids(document.attachments).includes('shared'));
  assert.equal(app.view.state.navigationIndex, 2);
  app.view.state.selection = { kind: 'node', id: 'a' };
  removeAttachment(app, 'shared');
  assert.deepEqual(ids(document.attachments), ['audio', 'words', 'linked']);
  assert.equal(document.navigation.steps.length, 3);
  assert.equal(app.view.state.navigationIndex, -1);
  removeTranscript(app, 'audio');
  assert.deepEqual(ids(document.attachments), ['audio', 'linked']);
  assert.equal(document.attachments[0].transcriptId, undefined);
  assert.deepEqual(calls, ['markChanged', 'renderAll(false)', 'markChanged', 'renderAll(false)', 'markChanged', 'renderAll(false)']);
  // An id the selected item does not list changes nothing.
  removeTranscript(app, 'linked');
  removeAttachment(app, 'linked');
  assert.equal(calls.length, 6);
});

test('moving a card reorders the selected item\'s attachments, stepping over missing ones', () => {
  const document = graph();
  document.nodes[0].attachmentIds = ['shared', 'missing', 'audio', 'linked'];
  const { app, calls, toasts } = fakeApp(document);
  moveAttachment(app, 2, 0);
  assert.deepEqual(document.nodes[0].attachmentIds, ['linked', 'shared', 'missing', 'audio']);
  assert.deepEqual(calls, ['markChanged', 'renderAll(false)']);
  assert.deepEqual(toasts.map((toast) => toast.message), ['Attachment order saved.']);
  for (const [from, to] of [[1, 1], [0, 3], [-1, 0]]) moveAttachment(app, from, to);
  app.view.state.presentationMode = true;
  moveAttachment(app, 0, 1);
  assert.deepEqual(document.nodes[0].attachmentIds, ['linked', 'shared', 'missing', 'audio']);
  assert.equal(calls.length, 2);
});

test('the cards number every listed id, escape every text and mark missing files', () => {
  const document = graph();
  Object.assign(document.attachments[0], { name: 'a<b>.png', mime: 'image/png', description: 'Say "hi" & <go>', source: '<i>archive</i>' });
  const assets = assetsOf(document);
  assets.delete('assets/linked.bin');
  assets.delete('assets/words.bin');
  const { app } = fakeApp(document, { assets });
  const html = attachmentListHtml(app, ['shared', 'gone', 'audio', 'linked'], new Set(['audio']));
  assert.equal((html.match(/class="attachment-card"/g) ?? []).length, 3);
  assert.match(html, /aria-label="Reorder attachment 1: a&lt;b&gt;.png"/);
  assert.match(html, /<span class="attachment-index">3<\/span><strong dir="auto">audio.bin<\/strong>/);
  assert.match(html, /aria-expanded="true" aria-controls="attachment-content-2"/);
  assert.match(html, /<div id="attachment-content-2" class="attachment-content">/);
  assert.match(html, /<div id="attachment-content-0" class="attachment-content" hidden>/);
  assert.match(html, /<img src="stored:assets\/shared.bin" alt="Say &quot;hi&quot; &amp; &lt;go&gt;">/);
  assert.match(html, /<small>Source: &lt;i&gt;archive&lt;\/i&gt;<\/small>/);
  assert.doesNotMatch(html, /<go>|<i>/);
  assert.match(html, /<div class="audio-player" data-src="stored:assets\/audio.bin">/);
  assert.match(html, /data-action="add-transcript" data-id="audio">Replace transcript<\/button><button type="button" data-action="remove-transcript" data-id="audio">Remove transcript<\/button><span class="missing">Transcript file missing<\/span>/);
  // The link's file is missing: no player, no Open or Save copy, and the missing line.
  const linked = html.slice(html.indexOf('data-sort-row="linked"'));
  assert.match(linked, /<p class="missing">File is missing from this graph folder<\/p>/);
  assert.doesNotMatch(linked, /Open ↗|Save copy/);
  assert.match(html, /<a href="stored:assets\/shared.bin" target="_blank" rel="noopener">Open ↗<\/a><a href="stored:assets\/shared.bin" download="a&lt;b&gt;.png">Save copy<\/a>/);
  assert.equal(
    attachmentListHtml(app, [], new Set()),
    '<p class="muted-copy">No files attached yet. Add an image, document, or other local file.</p>',
  );
});
