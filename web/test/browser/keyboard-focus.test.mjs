// The keyboard user's studio in Chromium: the focus never falls to the page's body when a dialog,
// a question or the preview overlay closes or is drawn again (the cases of focus-cases.mjs); focus
// rings that show whole; a notice shown over an open dialog; and an error toast whose whole text
// can be read. The desktop engine runs the same checks in ../webkit/keyboard-focus.test.mjs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, temporaryFolder, waitFor } from './harness.mjs';
import { focusCasesMissed } from './focus-cases.mjs';
import { clippedRing, noticesBeneathDialogs, toastReadable } from './page-checks.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let tab;
let d;

before(async () => {
  if (skip) return;
  session = await openStudioSession({ width: 1280, height: 860 });
  tab = session.tab;
  d = { click: (selector) => tab.click(selector), press: (key) => tab.keyboard.press(key), evaluate: (fn, arg) => tab.evaluate(fn, arg) };
});

after(async () => {
  await session?.close();
});

test('the focus lands on a shown control when a dialog, question or the preview closes or is drawn again', { skip, timeout: 120_000 }, async () => {
  assert.deepEqual(await focusCasesMissed(d), []);
  assert.deepEqual(session.problems, []);
});

test('focus rings show whole: the presentation buttons, and a graph node reached with Tab', { skip }, async () => {
  for (const selector of ['.presentation-control [data-action="navigation-edit"]', '.presentation-control [data-action="presentation"]']) {
    await tab.focus(selector);
    // Focused from the keyboard, as :focus-visible asks.
    await tab.keyboard.press('Shift+Tab');
    await tab.keyboard.press('Tab');
    assert.deepEqual(await tab.evaluate(clippedRing), { focused: selector.split(' ')[1], clipped: [] }, selector);
  }
  await tab.focus('.canvas-tools [data-action="fit"]');
  let reached = false;
  for (let i = 0; i < 80 && !reached; i += 1) {
    await tab.keyboard.press('Tab');
    reached = await tab.evaluate(() => document.activeElement.matches('#graph-viewport > .graph-node'));
  }
  assert.ok(reached, 'Tab reaches a graph node');
  const ring = await tab.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
  });
  assert.equal(ring, true, 'the focused node draws a ring');
});

test('a notice shown while a dialog is open is drawn above it', { skip, timeout: 60_000 }, async () => {
  assert.deepEqual(await noticesBeneathDialogs(d, session.host, () => tab.screenshot()), []);
  assert.deepEqual(session.problems, []);
});

test('an error toast shows its whole message, a long folder path and its cause', { skip, timeout: 60_000 }, async () => {
  // A folder path of some 900 letters whose graph.json cannot be read.
  let folder = await temporaryFolder('import-long');
  for (const part of ['a', 'b', 'c', 'd']) folder = join(folder, `${part}-${'Unterlagen-der-Nachtschicht-'.repeat(7)}`);
  await mkdir(folder, { recursive: true });
  await writeFile(join(folder, 'graph.json'), '{"schemaVersion": 1,');
  assert.equal((await session.host.request('POST', '/test/dialog', { folder })).status, 204);
  await tab.click('[data-action="open-graph"]');
  await waitFor(() => tab.evaluate(() => document.getElementById('toast').classList.contains('error')), 'the error toast');
  const shown = await tab.evaluate(toastReadable);
  assert.ok(shown.text.startsWith('Could not import graph: ') && shown.text.includes(folder), shown.text);
  assert.deepEqual(shown.hidden, [], 'every letter of the message lies in the toast, in the window');
  assert.equal(shown.overflowsSideways, false, 'long words break inside the toast');
  assert.deepEqual(session.problems, []);
});
