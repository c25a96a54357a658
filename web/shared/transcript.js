// Word-timed audio transcripts (the Ulmarod audio-transcript export, version 1, in milliseconds).
// Offers: parseTranscript (the one reader of a transcript file; it throws the first problem),
// wordAt (the word playing at a moment), formatClock, transcriptMarkup (the panel's HTML) and
// mountTranscript (the panel under an audio player that follows playback and seeks on a click).
// The studio, the presentation export's check and the viewer page all read transcripts here.

import { escapeHtml } from './dom.js';

export const transcriptFormat = 'ulmarod.audio-transcript';

const messages = {
  json: 'The transcript must be a valid JSON file.',
  kind: 'Choose an Ulmarod audio transcript export (version 1, milliseconds).',
  header: 'The transcript is missing its audio information or passages.',
};

// The scroll area keeps the followed word at least this far from its top and bottom edges.
const scrollMargin = 24;

const mediaEvents = ['timeupdate', 'seeking', 'seeked', 'loadedmetadata', 'play', 'pause', 'ended', 'ratechange'];

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isTime(value) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0;
}

function hasTimes(item) {
  return isTime(item.startMs) && isTime(item.endMs) && item.endMs >= item.startMs;
}

// Offsets count UTF-16 code units, as JavaScript strings do, so slicing the passage text gives
// exactly the stretch the word claims.
function wordsFollowText(passage) {
  let previousEnd = 0;
  for (const word of passage.words) {
    if (!isObject(word) || typeof word.text !== 'string' || word.text === '' || !hasTimes(word)) return false;
    const { startOffset: start, endOffset: end } = word;
    if (!Number.isInteger(start) || !Number.isInteger(end)) return false;
    if (start < previousEnd || end <= start || end > passage.text.length) return false;
    if (passage.text.slice(start, end) !== word.text) return false;
    previousEnd = end;
  }
  return true;
}

/**
 * Reads a transcript file's text. Answers { data, words }: the document as read, and every word
 * of every passage (a copy with passageIndex, wordIndex and index, its number over the whole
 * document) sorted by start time, document order breaking ties. Throws the first problem found.
 */
export function parseTranscript(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(messages.json);
  }
  if (!isObject(data) || data.format !== transcriptFormat || data.schemaVersion !== 1 || data.timeUnit !== 'milliseconds') {
    throw new Error(messages.kind);
  }
  const audioFile = isObject(data.audio) ? data.audio.file : undefined;
  if (typeof audioFile !== 'string' || audioFile === '' || !isTime(data.durationMs) || !Array.isArray(data.passages)) {
    throw new Error(messages.header);
  }
  const words = [];
  data.passages.forEach((passage, passageIndex) => {
    const number = passageIndex + 1;
    if (!isObject(passage) || typeof passage.text !== 'string' || !hasTimes(passage) || !Array.isArray(passage.words)) {
      throw new Error(`Transcript passage ${number} is invalid.`);
    }
    if (!wordsFollowText(passage)) throw new Error(`Transcript passage ${number} has invalid word text or timings.`);
    passage.words.forEach((word, wordIndex) => {
      words.push({ ...word, passageIndex, wordIndex, index: words.length });
    });
  });
  words.sort((a, b) => a.startMs - b.startMs || a.index - b.index);
  return { data, words };
}

/**
 * The word to show at `timeMs` among words sorted by start: { word, next: false } for the word
 * playing (the latest in sorted order when several overlap; a word also plays at its exact
 * start, so a zero-length word can be shown), { word, next: true } for the coming word in a gap,
 * and null once the last word has ended. One pass that stops at the first later start.
 */
export function wordAt(words, timeMs) {
  let playing = null;
  for (const word of words) {
    if (word.startMs > timeMs) return playing ? { word: playing, next: false } : { word, next: true };
    if (timeMs < word.endMs || timeMs === word.startMs) playing = word;
  }
  return playing ? { word: playing, next: false } : null;
}

/** Whole seconds as minutes:seconds; minutes are neither padded nor wrapped at an hour. */
export function formatClock(ms) {
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function passageMarkup(passage, words) {
  const speaker = typeof passage.speakerName === 'string' && passage.speakerName !== '' ? passage.speakerName : 'Speaker';
  let text = '';
  let cursor = 0;
  for (const word of words) {
    text += escapeHtml(passage.text.slice(cursor, word.startOffset));
    text += `<button type="button" class="transcript-word" data-word-index="${word.index}" title="Seek to ${formatClock(word.startMs)}">${escapeHtml(word.text)}</button>`;
    cursor = word.endOffset;
  }
  text += escapeHtml(passage.text.slice(cursor));
  return `<section class="transcript-passage"><div class="transcript-speaker"><span>${escapeHtml(speaker)}</span><time>${formatClock(passage.startMs)}</time></div><p class="transcript-text">${text}</p></section>`;
}

/**
 * The panel's HTML for a parsed transcript: the follow toolbar and the scroll area with one
 * section per passage, each word a seek button. No white space is added between elements,
 * since the passage text is shown as it is.
 */
export function transcriptMarkup(transcript) {
  const passages = transcript.data.passages;
  const byPassage = passages.map(() => []);
  for (const word of transcript.words) byPassage[word.passageIndex].push(word);
  for (const list of byPassage) list.sort((a, b) => a.wordIndex - b.wordIndex);
  const body = passages.length
    ? passages.map((passage, index) => passageMarkup(passage, byPassage[index])).join('')
    : '<p class="muted-copy">This export contains no transcript passages.</p>';
  return '<div class="transcript-toolbar"><label class="transcript-follow"><input type="checkbox" checked> Follow playback</label><span class="transcript-status"></span></div>'
    + `<div class="transcript-scroll" tabindex="0" role="region" aria-label="Transcript text">${body}</div>`;
}

/**
 * Builds the panel inside the player's `.transcript-content` (replacing what was there) and
 * keeps the current word highlighted while the audio plays: on media events, and on every
 * animation frame while the audio plays with the transcript open. Answers the clean-up function,
 * which stops all of it.
 */
export function mountTranscript(player, transcript) {
  const audio = player.querySelector('audio');
  const details = player.querySelector('details.audio-transcript');
  const content = player.querySelector('.transcript-content');
  content.innerHTML = transcriptMarkup(transcript);
  const follow = content.querySelector('.transcript-follow input');
  const status = content.querySelector('.transcript-status');
  const area = content.querySelector('.transcript-scroll');
  const buttons = new Map();
  for (const button of area.querySelectorAll('.transcript-word')) buttons.set(Number(button.dataset.wordIndex), button);
  const byIndex = new Map(transcript.words.map((word) => [word.index, word]));

  let live = true;
  let frame = 0;
  // undefined until the first update, so that the first one always writes the status.
  let shownWord;
  let shownNext;

  function centre(button) {
    const box = area.getBoundingClientRect();
    const place = button.getBoundingClientRect();
    if (place.top < box.top + scrollMargin || place.bottom > box.bottom - scrollMargin) {
      area.scrollTop += place.top - box.top - area.clientHeight / 2 + place.height / 2;
    }
  }

  function update(forced = false) {
    if (!live) return;
    const found = wordAt(transcript.words, audio.currentTime * 1000);
    const word = found ? found.word : null;
    const next = found ? found.next : false;
    const changed = word !== shownWord || next !== shownNext;
    if (changed) {
      const previous = shownWord ? buttons.get(shownWord.index) : null;
      if (previous) {
        previous.classList.remove('is-current', 'is-next');
        previous.removeAttribute('aria-current');
      }
      const button = word ? buttons.get(word.index) : null;
      if (button) {
        button.classList.add(next ? 'is-next' : 'is-current');
        button.setAttribute('aria-current', 'true');
      }
      if (word) status.textContent = next ? 'Next word' : 'Current word';
      else status.textContent = transcript.words.length ? 'End of transcript' : 'No timed words';
      shownWord = word;
      shownNext = next;
    }
    const button = word ? buttons.get(word.index) : null;
    if (button && details.open && follow.checked && (changed || forced)) centre(button);
  }

  function tick() {
    frame = 0;
    if (!live || audio.paused || audio.ended || !details.open) return;
    update();
    frame = requestAnimationFrame(tick);
  }

  function onMedia() {
    update();
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    if (!audio.paused && details.open) frame = requestAnimationFrame(tick);
  }

  function onPanelChange() {
    update(true);
    onMedia();
  }

  function onClick(event) {
    const button = event.target.closest('.transcript-word');
    if (!button || !area.contains(button)) return;
    const word = byIndex.get(Number(button.dataset.wordIndex));
    if (!word) return;
    audio.currentTime = word.startMs / 1000;
    update(true);
  }

  for (const name of mediaEvents) audio.addEventListener(name, onMedia);
  details.addEventListener('toggle', onPanelChange);
  follow.addEventListener('change', onPanelChange);
  area.addEventListener('click', onClick);
  update(true);

  return () => {
    live = false;
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    for (const name of mediaEvents) audio.removeEventListener(name, onMedia);
    details.removeEventListener('toggle', onPanelChange);
    follow.removeEventListener('change', onPanelChange);
    area.removeEventListener('click', onClick);
  };
}
