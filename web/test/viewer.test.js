// The viewer page's data reading (attachment URLs beside the page, stored transcripts, stored
// positions) and the build of its template: one file, both placeholders once, the page's parts
// in their order, nothing inlined that could end its element early.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { positionMap } from '../shared/model.js';
import {
  readPresentationData,
  relativeAttachmentUrl,
  transcriptReader,
} from '../viewer/presentation-data.js';
import { buildViewer, checkPlaceholders, fillSlots } from '../../scripts/build-viewer.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

test('relativeAttachmentUrl gives valid asset paths unchanged and nothing for the others', () => {
  const cases = [
    ['assets/images/photo.jpg', 'assets/images/photo.jpg'],
    ['assets/a-b_c.d/e.F-9.pdf', 'assets/a-b_c.d/e.F-9.pdf'],
    ['assets/x', 'assets/x'],
    ['assets/', null],
    ['assets//double.jpg', null],
    ['assets/../graph.json', null],
    ['assets/./photo.jpg', null],
    ['images/photo.jpg', null],
    ['/assets/photo.jpg', null],
    ['assets/with space.jpg', null],
    ['assets/quote".jpg', null],
    ['assets/hash#1.jpg', null],
    ['assets/query?.jpg', null],
    ['https://example.com/assets/photo.jpg', null],
    ['assets\\photo.jpg', null],
    ['', null],
    [42, null],
    [undefined, null],
  ];
  for (const [path, expected] of cases) {
    assert.equal(relativeAttachmentUrl({ id: 'a', path }), expected, String(path));
  }
  assert.equal(relativeAttachmentUrl(undefined), null);
  assert.equal(relativeAttachmentUrl(null), null);
});

test('readPresentationData reads the document and its transcripts, refusing what is no presentation', () => {
  const graph = { schemaVersion: 1 };
  assert.deepEqual(readPresentationData('{"graph":{"schemaVersion":1},"transcripts":{"t":{}}}'), { graph, transcripts: { t: {} } });
  assert.deepEqual(readPresentationData('{"graph":{"schemaVersion":1}}'), { graph, transcripts: {} });
  assert.throws(() => readPresentationData('__PRESENTATION_DATA__'), SyntaxError);
  for (const text of ['null', '[]', '"graph"', '{"graph":{},"transcripts":[]}', '{"graph":{},"transcripts":"x"}']) {
    assert.throws(() => readPresentationData(text), /presentation/, text);
  }
});

test('transcriptReader answers the stored transcript by id, parsed, and refuses a missing one', async () => {
  const transcript = {
    format: 'ulmarod.audio-transcript',
    schemaVersion: 1,
    timeUnit: 'milliseconds',
    audio: { file: 'a.wav', bytes: 10, mimeType: 'audio/wav' },
    durationMs: 400,
    passages: [{ text: 'Hi', startMs: 0, endMs: 400, words: [{ text: 'Hi', startOffset: 0, endOffset: 2, startMs: 0, endMs: 400 }] }],
  };
  const read = transcriptReader(JSON.parse(JSON.stringify({ 'tape-words': transcript, broken: { format: 'other' } })));
  const parsed = await read({ id: 'tape-words', path: 'assets/t.json' });
  assert.deepEqual(parsed.data, transcript);
  assert.equal(parsed.words[0].text, 'Hi');
  await assert.rejects(read({ id: 'broken' }), /Ulmarod audio transcript/);
  for (const attachment of [{ id: 'absent' }, { id: '__proto__' }, { id: 'toString' }, { id: 'constructor' }, {}, undefined]) {
    await assert.rejects(read(attachment), { message: 'Transcript is missing from this presentation.' });
  }
});

test('positionMap keys the stored points by id on the asked axes', () => {
  const map = positionMap([{ id: 'a', x: 1, y: 2, z: 3 }, { id: 'b', x: -4, y: 5 }], ['x', 'y']);
  assert.deepEqual([...map], [['a', { x: 1, y: 2 }], ['b', { x: -4, y: 5 }]]);
  assert.deepEqual(positionMap([{ id: 'a', x: 1, y: 2, z: 3 }], ['x', 'y', 'z']).get('a'), { x: 1, y: 2, z: 3 });
  for (const points of [undefined, null, {}, 'x']) assert.equal(positionMap(points, ['x', 'y']).size, 0);
});

test('fillSlots fills each slot in one pass and refuses missing or unknown slots', () => {
  assert.equal(fillSlots('<a>{{one}}|{{two}}|{{one}}</a>', { one: '{{two}} $& $1', two: '2' }), '<a>{{two}} $& $1|2|{{two}} $& $1</a>');
  assert.throws(() => fillSlots('{{one}}', { one: '1', two: '2' }), /no \{\{two\}\} slot/);
  assert.throws(() => fillSlots('{{one}} {{three}}', { one: '1' }), /unknown slot \{\{three\}\}/);
  checkPlaceholders('<title>__PRESENTATION_TITLE__</title>__PRESENTATION_DATA__');
  assert.throws(() => checkPlaceholders('__PRESENTATION_DATA__'), /__PRESENTATION_TITLE__ 0 times/);
  assert.throws(() => checkPlaceholders('__PRESENTATION_TITLE____PRESENTATION_TITLE____PRESENTATION_DATA__'), /2 times/);
});

test('the built template is one self-contained page with its parts in order', async () => {
  const out = await mkdtemp(join(tmpdir(), 'vg-viewer-build-'));
  try {
    const template = await buildViewer({ root, out });
    assert.equal(await readFile(join(out, 'viewer-template.html'), 'utf8'), template);
    // Checks on the 2 MB text answer booleans, so that a failure does not print the whole page.
    assert.ok(template.startsWith('<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">'));
    assert.ok(template.includes('<title>__PRESENTATION_TITLE__</title>'));
    assert.ok(template.includes('<script id="presentation-data" type="application/json">__PRESENTATION_DATA__</script>'));
    assert.ok(!/\{\{[\w-]+\}\}/.test(template), 'every slot is filled');
    assert.ok(!template.includes('<!-- '), 'no source comment is shipped');
    // Nothing is loaded from elsewhere: no script source, no style sheet link, no module.
    assert.ok(!/<script[^>]*\ssrc=|<link[^>]*stylesheet|type="module"/.test(template));

    const order = ['id="app" class="app-shell presenting case-viewer"', 'id="toast"', 'id="graph-description-dialog"',
      'id="presentation-data"', 'id="viewer-code"', 'id="third-party-notices"'];
    const positions = order.map((marker) => template.indexOf(marker));
    assert.ok(positions.every((at, index) => at > 0 && (index === 0 || at > positions[index - 1])), positions.join(' '));
    assert.equal(template.match(/<script/g).length, 3);
    assert.equal(template.match(/<\/script>/g).length, 3);

    const style = template.slice(template.indexOf('<style>') + 7, template.indexOf('</style>'));
    const studioSheet = (await readFile(join(root, 'web', 'studio', 'style.css'), 'utf8')).trim();
    assert.ok(style.trim().startsWith(studioSheet), 'the studio sheet comes first, whole');
    assert.ok(style.indexOf('.case-viewer .presentation-footer') > studioSheet.length);

    const noticesTag = '<script id="third-party-notices" type="application/json">';
    const notices = JSON.parse(template.slice(template.indexOf(noticesTag) + noticesTag.length, template.lastIndexOf('</script>')));
    const names = notices.map((notice) => notice.name);
    for (const name of ['three', '3d-force-graph', 'd3-force', 'lucide']) assert.ok(names.includes(name), name);
    assert.ok(notices.every((notice) => notice.text.length > 0));
    assert.ok(template.length < 3_000_000, `${template.length} bytes`);
  } finally {
    await rm(out, { recursive: true, force: true });
  }
});
