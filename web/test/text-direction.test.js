// The direction a text's first strong letter gives it, as dir="auto" reads it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textDirection } from '../shared/text-direction.js';

test('the first strong letter decides a text\'s direction; digits, marks of punctuation and isolates do not', () => {
  const cases = [
    ['Ahmad أحمد 1984', 'ltr'],
    ['بنك مصر Bank Misr', 'rtl'],
    ['١٩٨٤ أحمد', 'rtl'],
    ['(يونسكو)', 'rtl'],
    ['שלום world', 'rtl'],
    ['26 يوليو', 'rtl'],
    ['中华人民共和国', 'ltr'],
    ['\u2067Ada\u2069 בו', 'rtl'],
    ['\u200F(1)', 'rtl'],
    ['Ada\u202Egnp.exe', 'ltr'],
    ['1984 - …', ''],
    ['', ''],
  ];
  for (const [text, direction] of cases) assert.equal(textDirection(text), direction, JSON.stringify(text));
});
