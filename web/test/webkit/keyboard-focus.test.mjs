// The keyboard user's studio in the desktop engine (WebKitGTK under Xvfb, through WebKitWebDriver):
// the focus never falls to the page's body when a dialog, a question or the preview overlay closes
// or is drawn again (the cases of ../browser/focus-cases.mjs); focus rings that show whole, and a
// graph node reached with Tab drawn with a visible focus on the screen; a notice over an open
// dialog; a select-all in a form dialog that selects the dialog's own text.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { skip as hostSkip, waitFor } from '../browser/harness.mjs';
import { focusCasesMissed, settle } from '../browser/focus-cases.mjs';
import { clippedRing, noticesBeneathDialogs, selectAllDialogs, selectedInDialog } from '../browser/page-checks.mjs';
import { Key, openStudioInWebKit, webkitSkip } from './webkit-driver.mjs';

const skip = hostSkip || webkitSkip;
const keyOf = { Escape: [Key.Escape], Tab: [Key.Tab], 'Shift+Tab': [Key.Shift, Key.Tab], 'Control+a': [Key.Control, 'a'] };

let studio;
let page;
let d;

before(async () => {
  if (skip) return;
  studio = await openStudioInWebKit({ width: 1280, height: 860 });
  page = studio.page;
  d = {
    click: (selector) => page.click(selector),
    press: (key) => page.keys(...keyOf[key]),
    evaluate: (fn, arg) => page.evaluate(fn.toString(), arg),
  };
});

after(async () => {
  await studio?.close();
});

test('the focus lands on a shown control when a dialog, question or the preview closes or is drawn again', { skip, timeout: 240_000 }, async () => {
  assert.deepEqual(await focusCasesMissed(d), []);
});

/** How many pixels differ between two PNG pictures within `box` (ImageMagick's compare). */
async function pixelsChanged(first, second, box) {
  const folder = await mkdtemp(join(tmpdir(), 'vg-webkit-ring-'));
  try {
    const [a, b] = [join(folder, 'a.png'), join(folder, 'b.png')];
    await writeFile(a, first);
    await writeFile(b, second);
    const crop = `${Math.ceil(box.width)}x${Math.ceil(box.height)}+${Math.floor(box.x)}+${Math.floor(box.y)}`;
    const result = await promisify(execFile)('compare', ['-metric', 'AE', '-fuzz', '8%', `${a}[${crop}]`, `${b}[${crop}]`, 'null:']).catch((error) => error);
    const count = Number.parseFloat(result.stderr);
    if (!Number.isFinite(count)) throw new Error(`compare answered ${result.stderr}`);
    return count;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

/** The screen once the page has drawn a frame after what was done last. */
async function drawnScreen() {
  await page.evaluateAsync(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.screenshot();
}

test('focus rings show whole: the presentation buttons, and a graph link or node reached with Tab is drawn with its focus', { skip, timeout: 120_000 }, async () => {
  for (const selector of ['.presentation-control [data-action="navigation-edit"]', '.presentation-control [data-action="presentation"]']) {
    await page.evaluate((selector) => document.querySelector(selector).focus(), selector);
    await d.press('Shift+Tab');
    await d.press('Tab');
    assert.deepEqual(await d.evaluate(clippedRing), { focused: selector.split(' ')[1], clipped: [] }, selector);
  }

  // The link or node first reached with Tab from the toolbar, drawn focused and then not.
  for (const kind of ['.graph-edge', '.graph-node']) {
    await page.evaluate(() => document.querySelector('.canvas-tools [data-action="auto-layout"]').focus());
    let reached = false;
    for (let i = 0; i < 80 && !reached; i += 1) {
      await d.press('Tab');
      reached = await page.evaluate((kind) => document.activeElement.matches(`#graph-viewport > ${kind}`), kind);
    }
    assert.ok(reached, `Tab reaches a ${kind}`);
    const box = await page.evaluate(() => {
      const rect = document.activeElement.getBoundingClientRect();
      return { x: rect.left - 8, y: rect.top - 8, width: rect.width + 16, height: rect.height + 16 };
    });
    const focused = await drawnScreen();
    await page.evaluate(() => document.activeElement.blur());
    const unfocused = await drawnScreen();
    const changed = await pixelsChanged(focused, unfocused, box);
    assert.ok(changed >= 40, `the focused ${kind} at ${JSON.stringify(box)} differs from the unfocused one in ${changed} pixels`);
  }
});

test('a select-all in a form dialog selects its own text, or in a field the field\'s text', { skip, timeout: 120_000 }, async () => {
  const opened = (id) => page.evaluate((id) => document.getElementById(id).open, id);
  for (const [name, id, open] of selectAllDialogs) {
    try {
      await open(d);
      await waitFor(() => opened(id), `${name} to open`);
      // The focus on a button of the dialog, then on the dialog's own text (its heading clicked).
      await page.evaluate((id) => document.querySelector(`#${id} button`).focus(), id);
      await d.press('Control+a');
      assert.deepEqual(await d.evaluate(selectedInDialog, id), { outside: false, empty: false, holdsHeading: true }, `${name}: on a button`);
      await page.evaluate(() => getSelection().removeAllRanges());
      await page.click(`#${id} h2`);
      await d.press('Control+a');
      assert.deepEqual(await d.evaluate(selectedInDialog, id), { outside: false, empty: false, holdsHeading: true }, `${name}: on its text`);
      const field = await page.evaluate((id) => {
        const input = document.querySelector(`#${id} input:not([type]), #${id} input[type="text"]`);
        input?.focus();
        return input?.value ?? null;
      }, id);
      if (field !== null) {
        await d.press('Control+a');
        const range = await page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd]);
        assert.deepEqual(range, [0, field.length], `${name}: in a text field, its text`);
      }
      await d.press('Escape');
      await waitFor(async () => !(await opened(id)), `${name} to close`);
    } finally {
      await settle(d);
    }
  }
});

test('a notice shown while a dialog is open is drawn above it', { skip, timeout: 120_000 }, async () => {
  assert.deepEqual(await noticesBeneathDialogs(d, studio.host, () => page.screenshot()), []);
});
