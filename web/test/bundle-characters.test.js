// The built scripts of the studio and the viewer page hold no character above U+00FF: one such
// character makes the desktop engine keep the whole script, and the studio page's copy of the
// viewer page, as two-byte text, and the studio's window stays blank longer at every start.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import { bundleScript, wideCharacters } from '../../scripts/build-page.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');

test('wideCharacters finds what esbuild leaves unescaped in a tagged template, and only that', () => {
  assert.deepEqual(wideCharacters('t`a \\u2014 b`; "é ×"').length, 0);
  assert.deepEqual(
    wideCharacters('t`a — b → c`').map(({ character }) => character),
    ['—', '→'],
  );
});

for (const entry of ['studio/main.js', 'viewer/main.js']) {
  test(`the bundle of ${entry} holds no character above U+00FF`, async () => {
    const result = await bundleScript(web, join(web, entry), { write: false, outfile: 'bundle.js' });
    assert.deepEqual(wideCharacters(result.outputFiles[0].text), []);
  });
}
