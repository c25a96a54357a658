// The direction of a text as its first strong character gives it, as `dir="auto"` reads an
// element's text: a letter of a right-to-left script (or the right-to-left mark) makes it right to
// left, any other letter (or the left-to-right mark) left to right; digits, blanks and punctuation
// decide nothing, and what lies inside a direction isolate is passed over. For the places that
// cannot take `dir="auto"`: the lines of an SVG text, and an element whose user text is isolated
// among the system's own words.

// A letter or mark that decides, or an isolate's start or end.
const deciding = /[\p{L}\u200E\u200F\u2066-\u2069]/gu;
// The right-to-left letters: those of the blocks Unicode keeps for the right-to-left scripts.
const rightToLeft = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}\u200F]/u;

/** 'rtl' or 'ltr' as the first strong character of `text` decides, or '' when none does. */
export function textDirection(text) {
  let isolates = 0;
  deciding.lastIndex = 0;
  for (let found = deciding.exec(text); found !== null; found = deciding.exec(text)) {
    const character = found[0];
    if (character >= '\u2066' && character <= '\u2068') isolates += 1;
    else if (character === '\u2069') isolates = Math.max(0, isolates - 1);
    else if (isolates === 0) return rightToLeft.test(character) ? 'rtl' : 'ltr';
  }
  return '';
}
