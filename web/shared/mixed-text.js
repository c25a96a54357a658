// Texts that set user text (labels, type names, file names, titles) among the system's own words,
// such as "Link · Ada — knows — Bo" or "Opened Harbour records.". A user's text may hold direction
// controls of its own: an unterminated right-to-left override (U+202E) or isolate (U+2067) would
// reverse or move every word after it on its line, so that a name could pose as another. A mixed
// text keeps its parts apart, and each place that draws one isolates the user's parts from the
// words around them: in markup each is a `<bdi>` element (see isolatedHtml). The text itself is
// never changed, no marks are added; where only plain text fits (an aria-label, a title) the parts
// are read as one plain text. A user part without right-to-left letters or direction controls
// needs no isolation (see needsIsolation) and is drawn in one run with the words beside it.

import { escapeHtml, needsIsolation } from './dom.js';

// A mixed text made by `mixedText`: a record of the same shape from a document is not one.
class MixedText {
  constructor(parts) {
    this.parts = parts;
    let text = '';
    for (const part of parts) text += part.text;
    this.text = text;
  }
}

/** True for a mixed text made by `mixedText`. */
export function isMixedText(value) {
  return value instanceof MixedText;
}

function addPart(parts, text, user) {
  if (text === '') return;
  const last = parts.length > 0 ? parts[parts.length - 1] : null;
  if (!user && last !== null && !last.user) parts[parts.length - 1] = { text: last.text + text, user: false };
  else parts.push({ text, user });
}

/**
 * A mixed text from a template literal, as a tag: `` mixedText`Node · ${label}` ``. Each value
 * is user text, except a number (a count or a place, the system's own) and a mixed text, whose
 * parts are taken in. Where some user text must be isolated (see needsIsolation) it answers
 * { parts: [{ text, user }] }, the system's words merged into one part between the user's, empty
 * parts left out; elsewhere, as for nearly every text and label, the plain text itself, which
 * draws as it reads: a plan's thousands of labels cost no more than their strings.
 */
export function mixedText(strings, ...values) {
  const isolates = values.some((value) => value instanceof MixedText || (typeof value !== 'number' && needsIsolation(plainText(value))));
  if (!isolates) return strings.reduce((text, words, at) => text + plainText(values[at - 1]) + words);
  const parts = [];
  for (let at = 0; at < strings.length; at += 1) {
    addPart(parts, strings[at], false);
    if (at >= values.length) continue;
    const value = values[at];
    if (value instanceof MixedText) for (const part of value.parts) addPart(parts, part.text, part.user);
    else addPart(parts, plainText(value), typeof value !== 'number');
  }
  return new MixedText(parts);
}

/** The parts of a mixed text, or of a plain text as the system's own words. */
function partsOf(text) {
  if (text instanceof MixedText) return text.parts;
  const words = plainText(text);
  return words === '' ? [] : [{ text: words, user: false }];
}

/** A mixed text (or a plain one) as one plain text. */
export function plainText(text) {
  if (text instanceof MixedText) return text.text;
  return text === null || text === undefined ? '' : String(text);
}

/** The runs a mixed text is drawn in: { text, isolated }, the parts between isolated ones joined. */
function runsOf(text) {
  const runs = [];
  for (const part of partsOf(text)) {
    const isolated = part.user && needsIsolation(part.text);
    const last = runs[runs.length - 1];
    if (!isolated && last && !last.isolated) last.text += part.text;
    else runs.push({ text: part.text, isolated });
  }
  return runs;
}

/** A mixed text (or a plain one) as HTML: every part escaped, each user part isolated. */
export function mixedHtml(text) {
  if (!(text instanceof MixedText)) return escapeHtml(plainText(text));
  return runsOf(text)
    .map((run) => (run.isolated ? `<bdi>${escapeHtml(run.text)}</bdi>` : escapeHtml(run.text)))
    .join('');
}

function shows(element, runs) {
  const nodes = element.childNodes;
  if (nodes.length !== runs.length) return false;
  return runs.every((run, at) => {
    const node = nodes[at];
    return run.isolated ? node.localName === 'bdi' && node.textContent === run.text : node.nodeType === 3 && node.data === run.text;
  });
}

/**
 * Sets the element's content to a mixed text (or a plain one): a text node for each run of the
 * system's words and user text that needs no isolation, a `<bdi>` element for each user part that
 * does. An element that already shows it is left alone.
 */
export function writeMixedText(element, text) {
  const runs = runsOf(text);
  if (shows(element, runs)) return;
  const page = element.ownerDocument;
  element.replaceChildren(
    ...runs.map((run) => {
      if (!run.isolated) return run.text;
      const isolate = page.createElement('bdi');
      isolate.textContent = run.text;
      return isolate;
    }),
  );
}
