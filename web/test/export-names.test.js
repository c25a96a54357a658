// Export names from graph titles, and the portability check of attachment paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkPortablePaths, exportName, presentationName } from '../studio/export-names.js';

test('titles become portable export names', () => {
  const cases = [
    ['Harbour records', 'Harbour records - Presentation'],
    ['a/b\\c:d*e?f"g<h>i|j\u0001k', 'a-b-c-d-e-f-g-h-i-j-k - Presentation'],
    ['  Trailing dots... ', 'Trailing dots - Presentation'],
    ['', 'Untitled graph - Presentation'],
    [undefined, 'Untitled graph - Presentation'],
    ['...', 'Untitled graph - Presentation'],
    ['CON', 'Graph-CON - Presentation'],
    ['lpt¹.txt', 'Graph-lpt¹.txt - Presentation'],
    ['console', 'console - Presentation'],
    ['x'.repeat(70), `${'x'.repeat(60)} - Presentation`],
    ['é'.repeat(70), `${'é'.repeat(60)} - Presentation`], // 120 bytes: within 160
    ['😀'.repeat(60), `${'😀'.repeat(40)} - Presentation`], // 4 bytes each: 40 fit in 160
  ];
  for (const [title, name] of cases) assert.equal(presentationName(title), name, String(title));
  assert.equal(exportName('Case', 'Editable'), 'Case - Editable');
});

test('attachment paths must be safe, portable and distinct ignoring case', () => {
  const check = (...paths) => () => checkPortablePaths(paths.map((path) => ({ path })));
  assert.doesNotThrow(check('assets/a/b.png', 'assets/a/c.png', 'assets/d.pdf'));
  const cases = [
    [['assets/../x.png'], 'Unsafe attachment path: assets/../x.png'],
    [['assets/aux.png'], 'Attachment path is not portable: assets/aux.png'],
    [['assets/dir./x.png'], 'Attachment path is not portable: assets/dir./x.png'],
    [[`assets/${'a'.repeat(256)}`], `Attachment path is not portable: assets/${'a'.repeat(256)}`],
    [['assets/A.png', 'assets/a.png'], 'Attachment paths collide: assets/A.png and assets/a.png'],
    [['assets/x.png', 'assets/x.png'], 'Attachment paths collide: assets/x.png and assets/x.png'],
    [['assets/Photos/a.png', 'assets/photos/b.png'], 'Attachment paths collide: assets/Photos and assets/photos/b.png'],
    [['assets/photos', 'assets/photos/b.png'], 'Attachment paths collide: assets/photos and assets/photos/b.png'],
    [['assets/photos/b.png', 'assets/photos'], 'Attachment paths collide: assets/photos and assets/photos'],
  ];
  for (const [paths, message] of cases) assert.throws(check(...paths), { message }, paths.join(' '));
});

test('a path of 200,000 segments is checked without building every prefix', () => {
  const deep = `assets/${'a/'.repeat(200_000)}b.png`;
  assert.doesNotThrow(() => checkPortablePaths([{ path: deep }, { path: `${deep.slice(0, -5)}c.png` }]));
  assert.throws(() => checkPortablePaths([{ path: deep }, { path: deep.replace('a/b.png', 'A/b.png') }]), /^Error: Attachment paths collide: assets\/a\/a/);
});
