// How a node's label is broken into the one to three lines drawn under it in the 2D view. Lengths
// and cuts count whole characters (code points), so a character outside the basic plane is never
// split in half.

const lineWidth = 21;
const longestLine = 26;
const keptWhenCut = 24;
const maxLines = 3;

// A text without surrogates is as long in characters as in UTF-16 units.
const surrogate = /[\uD800-\uDFFF]/;

/** The number of characters (code points) of `text`. */
function characterCount(text) {
  if (!surrogate.test(text)) return text.length;
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

/** The first `count` characters (code points) of `text`. */
function firstCharacters(text, count) {
  if (!surrogate.test(text)) return text.slice(0, count);
  let end = 0;
  let taken = 0;
  for (const character of text) {
    if (taken === count) break;
    end += character.length;
    taken += 1;
  }
  return text.slice(0, end);
}

/**
 * The label as one to three display lines: up to 21 characters stay one line; longer labels
 * wrap at blanks into lines of about 21 characters, the third line taking every remaining word;
 * any line over 26 characters is cut to its first 24 characters and "…".
 */
export function labelLines(label) {
  const text = String(label ?? '');
  const lines = [];
  if (characterCount(text) <= lineWidth) {
    lines.push(text);
  } else {
    lines.push('');
    for (const word of text.split(' ')) {
      const last = lines[lines.length - 1];
      if (last !== '' && characterCount(`${last} ${word}`.trim()) > lineWidth && lines.length < maxLines) lines.push(word);
      else lines[lines.length - 1] = `${last} ${word}`.trim();
    }
  }
  return lines.map((line) => (characterCount(line) > longestLine ? `${firstCharacters(line, keptWhenCut)}…` : line));
}
