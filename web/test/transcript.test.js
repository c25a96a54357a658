import { test } from 'node:test';
import assert from 'node:assert/strict';

import { formatClock, mountTranscript, parseTranscript, transcriptMarkup, wordAt } from '../shared/transcript.js';

const invalidJson = 'The transcript must be a valid JSON file.';
const wrongKind = 'Choose an Ulmarod audio transcript export (version 1, milliseconds).';
const noHeader = 'The transcript is missing its audio information or passages.';
const badPassage = (n) => `Transcript passage ${n} is invalid.`;
const badWords = (n) => `Transcript passage ${n} has invalid word text or timings.`;

function word(text, startOffset, startMs, endMs, extra = {}) {
  return { text, startOffset, endOffset: startOffset + text.length, startMs, endMs, ...extra };
}

// "Hello brave world" with its three words at 0-400, 400-800 and 900-1200 ms.
function passage(extra = {}) {
  return {
    text: 'Hello brave world',
    startMs: 0,
    endMs: 1200,
    words: [word('Hello', 0, 0, 400), word('brave', 6, 400, 800), word('world', 12, 900, 1200)],
    ...extra,
  };
}

function transcript(extra = {}) {
  return {
    format: 'ulmarod.audio-transcript',
    schemaVersion: 1,
    timeUnit: 'milliseconds',
    audio: { file: 'audio.wav', bytes: 1000, mimeType: 'audio/wav' },
    durationMs: 1200,
    passages: [passage()],
    ...extra,
  };
}

const text = (value) => JSON.stringify(value);

test('parseTranscript refuses each broken rule with its message', () => {
  const withWords = (words, extra) => transcript({ passages: [passage({ words, ...extra })] });
  const cases = [
    ['not JSON', '{"format":', invalidJson],
    ['empty text', '', invalidJson],
    ['JSON null', 'null', wrongKind],
    ['an array', '[]', wrongKind],
    ['a string', '"ulmarod.audio-transcript"', wrongKind],
    ['no format', text(transcript({ format: undefined })), wrongKind],
    ['another format', text(transcript({ format: 'ulmarod.audio' })), wrongKind],
    ['version as text', text(transcript({ schemaVersion: '1' })), wrongKind],
    ['version 2', text(transcript({ schemaVersion: 2 })), wrongKind],
    ['seconds', text(transcript({ timeUnit: 'seconds' })), wrongKind],
    ['no audio', text(transcript({ audio: undefined })), noHeader],
    ['audio null', text(transcript({ audio: null })), noHeader],
    ['empty audio file', text(transcript({ audio: { file: '' } })), noHeader],
    ['audio file a number', text(transcript({ audio: { file: 3 } })), noHeader],
    ['no duration', text(transcript({ durationMs: undefined })), noHeader],
    ['negative duration', text(transcript({ durationMs: -1 })), noHeader],
    ['duration as text', text(transcript({ durationMs: '1200' })), noHeader],
    ['infinite duration', text(transcript()).replace('"durationMs":1200', '"durationMs":1e400'), noHeader],
    ['passages an object', text(transcript({ passages: {} })), noHeader],
    ['passage null', text(transcript({ passages: [null] })), badPassage(1)],
    ['passage text missing', text(transcript({ passages: [passage({ text: undefined })] })), badPassage(1)],
    ['passage words missing', text(transcript({ passages: [passage({ words: undefined })] })), badPassage(1)],
    ['passage start negative', text(transcript({ passages: [passage({ startMs: -5 })] })), badPassage(1)],
    ['second passage ends before it starts', text(transcript({ passages: [passage(), passage({ startMs: 500, endMs: 400 })] })), badPassage(2)],
    ['word null', text(withWords([null])), badWords(1)],
    ['word text differs in case', text(withWords([word('hello', 0, 0, 400)])), badWords(1)],
    ['word starts inside the previous word', text(withWords([word('Hello', 0, 0, 400), word('lo', 3, 400, 500)])), badWords(1)],
    ['word with empty text', text(withWords([{ text: '', startOffset: 0, endOffset: 0, startMs: 0, endMs: 1 }])), badWords(1)],
    ['word ends past the text', text(withWords([{ text: 'world', startOffset: 12, endOffset: 18, startMs: 0, endMs: 1 }])), badWords(1)],
    ['word offset not an integer', text(withWords([{ text: 'Hello', startOffset: 0.5, endOffset: 5, startMs: 0, endMs: 1 }])), badWords(1)],
    ['word offset negative', text(withWords([{ text: 'Hello', startOffset: -1, endOffset: 5, startMs: 0, endMs: 1 }])), badWords(1)],
    ['word ends before it starts', text(withWords([word('Hello', 0, 300, 200)])), badWords(1)],
    ['word time missing', text(withWords([word('Hello', 0, undefined, 200)])), badWords(1)],
    ['bad word in the second passage', text(transcript({ passages: [passage(), passage({ words: [word('HELLO', 0, 0, 1)] })] })), badWords(2)],
    // The first failure ends the parse: passage 1's words fail before passage 2 is looked at.
    ['first failure wins', text(transcript({ passages: [passage({ words: [word('x', 0, 0, 1)] }), null] })), badWords(1)],
  ];
  for (const [name, input, message] of cases) {
    assert.throws(() => parseTranscript(input), { message }, name);
  }
});

test('parseTranscript keeps the document and numbers and sorts the words', () => {
  const document = transcript({
    displayName: 'Interview',
    extra: { kept: true },
    passages: [
      // Passages need not be in time order, nor words inside their passage's times.
      passage({ startMs: 5000, endMs: 6000, words: [word('Hello', 0, 5000, 5400), word('world', 12, 300, 350)] }),
      // UTF-16 offsets: the emoji takes two code units.
      { text: '😀 hi', startMs: 0, endMs: 100, words: [word('hi', 3, 300, 320, { confidence: 0.9 })], speakerName: 'Ana' },
      { text: '', startMs: 0, endMs: 0, words: [] },
    ],
  });
  const parsed = parseTranscript(text(document));
  assert.deepEqual(parsed.data, document);
  assert.deepEqual(
    parsed.words.map(({ text: t, passageIndex, wordIndex, index }) => [t, passageIndex, wordIndex, index]),
    [['world', 0, 1, 1], ['hi', 1, 0, 2], ['Hello', 0, 0, 0]],
  );
  assert.equal(parsed.words[1].confidence, 0.9, 'the word members are copied');
  assert.equal(parsed.words[1].endOffset, 5);

  const empty = parseTranscript(text(transcript({ passages: [] })));
  assert.deepEqual(empty.words, []);
});

test('wordAt announces, follows and ends', () => {
  const sorted = (list) => parseTranscript(text(transcript({ passages: [{ text: 'a b c', startMs: 0, endMs: 1, words: list }] }))).words;
  const gap = sorted([word('a', 0, 0, 500), word('b', 2, 600, 900)]);
  const overlap = sorted([word('a', 0, 0, 1000), word('b', 2, 500, 700)]);
  const zeroLength = sorted([word('a', 0, 100, 200), word('b', 2, 300, 300)]);
  const cases = [
    [gap, 0, 'a', false],
    [gap, 499, 'a', false],
    [gap, 550, 'b', true],
    [gap, 600, 'b', false],
    [gap, 900, null],
    [gap, -10, 'a', true],
    [overlap, 600, 'b', false],
    [overlap, 800, 'a', false],
    [zeroLength, 300, 'b', false],
    [zeroLength, 250, 'b', true],
    [zeroLength, 301, null],
    [[], 0, null],
  ];
  for (const [words, time, expected, next] of cases) {
    const found = wordAt(words, time);
    if (expected === null) assert.equal(found, null, `at ${time}`);
    else assert.deepEqual([found.word.text, found.next], [expected, next], `at ${time}`);
  }
});

test('formatClock shows whole minutes and two-digit seconds', () => {
  for (const [ms, shown] of [[0, '0:00'], [999, '0:00'], [59_999, '0:59'], [75_300, '1:15'], [3_600_000, '60:00']]) {
    assert.equal(formatClock(ms), shown);
  }
});

test('transcriptMarkup makes word buttons inside the escaped passage text', () => {
  const markup = transcriptMarkup(parseTranscript(text(transcript({
    passages: [
      { text: 'Tom & <Jerry>', startMs: 75_300, endMs: 80_000, words: [word('Tom', 0, 75_300, 75_500), word('<Jerry>', 6, 76_000, 77_000)], speakerName: '<b>' },
      passage({ speakerName: '' }),
    ],
  }))));
  assert.ok(markup.startsWith('<div class="transcript-toolbar"><label class="transcript-follow"><input type="checkbox" checked> Follow playback</label><span class="transcript-status"></span></div>'));
  assert.ok(markup.includes('<div class="transcript-scroll" tabindex="0" role="region" aria-label="Transcript text">'));
  assert.ok(markup.includes(
    '<div class="transcript-speaker"><span>&lt;b&gt;</span><time>1:15</time></div><p class="transcript-text">'
    + '<button type="button" class="transcript-word" data-word-index="0" title="Seek to 1:15">Tom</button> &amp; '
    + '<button type="button" class="transcript-word" data-word-index="1" title="Seek to 1:16">&lt;Jerry&gt;</button></p>',
  ));
  assert.ok(markup.includes('<span>Speaker</span><time>0:00</time>'), 'an empty speaker name shows "Speaker"');
  assert.ok(markup.includes('data-word-index="4" title="Seek to 0:00">world</button></p>'));

  const empty = transcriptMarkup(parseTranscript(text(transcript({ passages: [] }))));
  assert.ok(empty.endsWith('aria-label="Transcript text"><p class="muted-copy">This export contains no transcript passages.</p></div>'));
});

// A tiny stand-in for the few DOM members the panel uses: listeners, classes, attributes and
// the word buttons that the markup would create.
class FakeElement {
  constructor(extra = {}) {
    this.listeners = new Map();
    this.classes = new Set();
    this.attributes = new Map();
    Object.assign(this, extra);
  }
  addEventListener(name, listener) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name).add(listener);
  }
  removeEventListener(name, listener) {
    this.listeners.get(name)?.delete(listener);
  }
  fire(name, event = {}) {
    for (const listener of this.listeners.get(name) ?? []) listener(event);
  }
  listenerCount() {
    return [...this.listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }
  get classList() {
    const classes = this.classes;
    return { add: (...names) => names.forEach((n) => classes.add(n)), remove: (...names) => names.forEach((n) => classes.delete(n)) };
  }
  setAttribute(name, value) { this.attributes.set(name, value); }
  removeAttribute(name) { this.attributes.delete(name); }
}

function fakePlayer() {
  const audio = new FakeElement({ currentTime: 0, paused: true, ended: false });
  const details = new FakeElement({ open: false });
  const follow = new FakeElement({ checked: true });
  const status = new FakeElement({ textContent: '' });
  const area = new FakeElement({ clientHeight: 100, scrollTop: 0, getBoundingClientRect: () => ({ top: 0, bottom: 100, height: 100 }) });
  const buttons = [];
  const content = new FakeElement({
    querySelector: (selector) => ({ '.transcript-follow input': follow, '.transcript-status': status, '.transcript-scroll': area })[selector],
  });
  Object.defineProperty(content, 'innerHTML', {
    set(markup) {
      for (const match of markup.matchAll(/data-word-index="(\d+)"/g)) {
        const button = new FakeElement({ dataset: { wordIndex: match[1] }, top: 0 });
        button.closest = () => button;
        button.getBoundingClientRect = () => ({ top: button.top, bottom: button.top + 10, height: 10 });
        buttons.push(button);
      }
    },
  });
  area.querySelectorAll = () => buttons;
  area.contains = (element) => buttons.includes(element);
  const player = { querySelector: (selector) => ({ audio, 'details.audio-transcript': details, '.transcript-content': content })[selector] };
  return { player, audio, details, follow, status, area, buttons };
}

function withFrames(run) {
  const requested = [];
  const cancelled = [];
  globalThis.requestAnimationFrame = (callback) => requested.push(callback);
  globalThis.cancelAnimationFrame = (id) => cancelled.push(id);
  try {
    return run({ requested, cancelled });
  } finally {
    delete globalThis.requestAnimationFrame;
    delete globalThis.cancelAnimationFrame;
  }
}

test('the panel follows the audio, seeks on a click and cleans up', () => {
  withFrames(({ requested }) => {
    const { player, audio, details, status, area, buttons } = fakePlayer();
    const parsed = parseTranscript(text(transcript()));
    const unmount = mountTranscript(player, parsed);
    assert.equal(status.textContent, 'Current word');
    assert.ok(buttons[0].classes.has('is-current'));
    assert.equal(buttons[0].attributes.get('aria-current'), 'true');

    audio.currentTime = 0.85;
    audio.fire('timeupdate');
    assert.equal(status.textContent, 'Next word');
    assert.ok(!buttons[0].classes.has('is-current') && !buttons[0].attributes.has('aria-current'));
    assert.ok(buttons[2].classes.has('is-next'));
    assert.equal(requested.length, 0, 'no frame loop while paused');

    // A click on a word near the bottom edge while paused: playhead moves, word is centred.
    details.open = true;
    buttons[1].top = 90;
    area.fire('click', { target: buttons[1] });
    assert.equal(audio.currentTime, 0.4);
    assert.equal(status.textContent, 'Current word');
    assert.ok(buttons[1].classes.has('is-current') && !buttons[2].classes.has('is-next'));
    assert.equal(area.scrollTop, 90 - 0 - 50 + 5);
    assert.equal(requested.length, 0);

    audio.paused = false;
    audio.fire('play');
    assert.equal(requested.length, 1, 'playback with the transcript open runs frames');
    audio.currentTime = 1.3;
    requested.shift()();
    assert.equal(status.textContent, 'End of transcript');
    assert.equal(requested.length, 1, 'the loop goes on while playing');

    unmount();
    assert.equal(audio.listenerCount() + details.listenerCount() + area.listenerCount(), 0);
    audio.currentTime = 0;
    requested.shift()();
    audio.fire('timeupdate');
    assert.equal(status.textContent, 'End of transcript', 'a torn-down panel no longer updates');
    assert.equal(requested.length, 0);
  });
});

test('a transcript without passages has no timed words', () => {
  withFrames(() => {
    const { player, status } = fakePlayer();
    mountTranscript(player, parseTranscript(text(transcript({ passages: [] }))))();
    assert.equal(status.textContent, 'No timed words');
  });
});
