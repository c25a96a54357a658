// Right-to-left user text in the desktop engine (WebKitGTK through WebKitWebDriver): a graph of
// Arabic labels, notes and descriptions, imported as a user imports a folder. Each line of a 2D
// label is drawn as that line alone in the direction of its own text (the engine lays the lines of
// one SVG text out as one paragraph), a box that cuts one user text shows its start, and blocks and
// fields of user text take their direction from their own text.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, temporaryFolder, waitFor } from '../browser/harness.mjs';
import { directions, firstWordInRow, labelCharacters, notes, rightToLeftGraph } from '../browser/right-to-left.mjs';
import { openStudioInWebKit, webkitSkip } from './webkit-driver.mjs';

const skipped = skip || webkitSkip;

let studio;
let folder;

before(async () => {
  if (skipped) return;
  folder = await temporaryFolder('right-to-left');
  await mkdir(join(folder, 'graph', 'assets'), { recursive: true });
  await writeFile(join(folder, 'graph', 'graph.json'), JSON.stringify(rightToLeftGraph()));
  studio = await openStudioInWebKit();
  const { host, page } = studio;
  assert.equal((await host.request('POST', '/test/dialog', { folder: join(folder, 'graph') })).status, 204);
  await page.evaluate(() => document.querySelector('[data-action="open-graph"]').click());
  await waitFor(() => page.evaluate(() => document.getElementById('toast').textContent.startsWith('Imported')), 'the import', 20_000);
  await waitFor(() => page.evaluate(() => document.querySelectorAll('#graph-viewport > .graph-node').length === 6), 'the graph to be drawn');
});

after(async () => {
  await studio?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

test('each line of a 2D label is drawn as that line alone in its own direction, its "…" at its end', { skip: skipped, timeout: 120_000 }, async () => {
  const { page } = studio;
  const lines = await page.evaluate(labelCharacters);
  assert.ok(lines.length >= 10, JSON.stringify(lines.map(({ line }) => line)));
  for (const { label, line, characters } of lines) {
    const moved = characters.filter(([, drawn, alone, down]) => Math.abs(drawn - alone) > 0.5 || Math.abs(down) > 0.5);
    assert.deepEqual(moved, [], `${label}: the line ${JSON.stringify(line)} is drawn as it would be alone`);
  }
  // The cut line is among them: its "…" stands where the line alone puts it, at its end.
  assert.ok(lines.some(({ line }) => line.endsWith('…') && line.startsWith('مكتبة')), 'the long Arabic word is cut');
});

test('a sidebar row that cuts an Arabic label shows its first word', { skip: skipped, timeout: 60_000 }, async () => {
  const { word, box, drawn } = await studio.page.evaluate(firstWordInRow, 'unesco');
  assert.equal(word, 'منظمة');
  assert.ok(drawn.length > 0 && drawn.every(({ left, right }) => left >= box.left - 1 && right <= box.right + 1), `${word} drawn at ${JSON.stringify(drawn)} in ${JSON.stringify(box)}`);
});

test('blocks and fields of user text take the direction of their own text', { skip: skipped, timeout: 90_000 }, async () => {
  const { page } = studio;
  const rtl = (selectors) => Object.fromEntries(selectors.map((selector) => [selector, 'rtl']));
  const header = ['#graph-title-button', '#graph-description', '#entity-list [data-select-node="unesco"] strong'];
  assert.deepEqual(await page.evaluate(directions, header), rtl(header));
  assert.deepEqual(await page.evaluate(directions, ['#entity-list [data-select-node="latin"] strong']), { '#entity-list [data-select-node="latin"] strong': 'ltr' });

  const search = (text) => page.evaluate((value) => {
    const field = document.getElementById('search');
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  await search('القاهرة');
  await waitFor(() => page.evaluate(() => document.querySelectorAll('#entity-list .entity-row').length === 2), 'the search to find the two nodes');
  assert.deepEqual(await page.evaluate(directions, ['#search']), rtl(['#search']));
  await search('');
  await waitFor(() => page.evaluate(() => document.querySelectorAll('#entity-list .entity-row').length === 6), 'every node listed again');

  await page.click('#entity-list [data-select-node="unesco"]');
  await waitFor(() => page.evaluate(() => document.querySelector('#preview-hub .preview-notes') !== null), 'the preview hub with the notes');
  const hub = ['#preview-hub h2', '#preview-hub .preview-notes'];
  assert.deepEqual(await page.evaluate(directions, hub), rtl(hub));

  await page.click('#preview-hub [data-action="open-details"]');
  await waitFor(() => page.evaluate(() => document.querySelector('#detail-dialog[open] [name="notes"]') !== null), 'the detail dialog');
  const fields = ['#detail-dialog [name="label"]', '#detail-dialog [name="notes"]'];
  assert.deepEqual(await page.evaluate(directions, fields), rtl(fields));
  assert.equal(await page.evaluate(() => document.querySelector('#detail-dialog [name="notes"]').value), notes, 'the notes are unchanged');
  await page.evaluate(() => document.querySelector('#detail-dialog [data-action="close-detail"]').click());
});
