// How a node's label is broken into the one to three lines drawn under it in the 2D view.

const lineWidth = 21;
const longestLine = 26;
const keptWhenCut = 24;
const maxLines = 3;

/**
 * The label as one to three display lines: up to 21 characters stay one line; longer labels
 * wrap at blanks into lines of about 21 characters, the third line taking every remaining word;
 * any line over 26 characters is cut to its first 24 characters and "…".
 */
export function labelLines(label) {
  const text = String(label ?? '');
  const lines = [];
  if (text.length <= lineWidth) {
    lines.push(text);
  } else {
    lines.push('');
    for (const word of text.split(' ')) {
      const last = lines[lines.length - 1];
      if (last !== '' && `${last} ${word}`.trim().length > lineWidth && lines.length < maxLines) lines.push(word);
      else lines[lines.length - 1] = `${last} ${word}`.trim();
    }
  }
  return lines.map((line) => (line.length > longestLine ? `${line.slice(0, keptWhenCut)}…` : line));
}
