// The operations each page calls exist on the records that page assembles: the names the sources
// call through the studio's operations (`app.ops.X`, `ops.X`), through the engine record
// (`view.X`, `app.view.X`) and, inside the engine, through its shared table (`ops.X`) are read
// from the source text and looked up on the records as the studio page and the viewer page build
// them in Chromium. A renamed or dropped operation fails here instead of doing nothing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openTestPage, skip } from './harness.mjs';

const web = fileURLToPath(new URL('../../', import.meta.url));

let page;
let records;

before(async () => {
  if (skip) return;
  page = await openTestPage(fileURLToPath(new URL('./wiring-page.mjs', import.meta.url)), 'wiring');
  records = await page.tab.evaluate(() => globalThis.wiringTest);
  assert.deepEqual(page.problems, [], 'the pages assemble without errors');
  assert.ok(records, 'the test page assembled its records');
});

after(() => page?.close());

async function sourceFiles(folder) {
  const files = [];
  for (const entry of await readdir(join(web, folder), { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && entry.name.endsWith('.js')) files.push(join(entry.parentPath, entry.name));
  }
  return files;
}

// `record` is `ops` or `view`, alone or after `app.`; not a longer name ending in them, nor a
// module path such as './dialog-view.js'.
const uses = (record) => new RegExp(`(?<![\\w$.\\-/])(?:app\\.)?${record}\\.([A-Za-z_$][\\w$]*)`, 'g');

/** Each name called through `record` in the `.js` files of `folder`, with the places it is used. */
async function namesUsed(folder, record) {
  const names = new Map();
  for (const file of await sourceFiles(folder)) {
    const lines = (await readFile(file, 'utf8')).split('\n');
    lines.forEach((line, index) => {
      for (const [, name] of line.matchAll(uses(record))) {
        if (name === 'state') continue;
        if (!names.has(name)) names.set(name, []);
        names.get(name).push(`${relative(web, file)}:${index + 1}`);
      }
    });
  }
  return names;
}

// `least`: how many different names the scan must find at least, so a scan that finds nothing
// cannot pass.
const pages = [
  { what: 'the studio: its operations', folder: 'studio', record: 'ops', has: () => records.studioOps, least: 30 },
  { what: 'the studio: the engine record', folder: 'studio', record: 'view', has: () => records.studioView, least: 20 },
  { what: 'the viewer page: the engine record', folder: 'viewer', record: 'view', has: () => records.viewerView, least: 5 },
  // The viewer page has no studio operations at all.
  { what: 'the viewer page: no studio operations', folder: 'viewer', record: 'ops', has: () => [], least: 0 },
  { what: "the engine's modules: its table of operations", folder: 'shared', record: 'ops', has: () => records.engineOps, least: 30 },
];

test('every operation a page calls is a function on the records that page assembles', { skip, timeout: 60_000 }, async () => {
  for (const { what, folder, record, has, least } of pages) {
    const present = new Set(has());
    const used = await namesUsed(folder, record);
    const missing = [...used].filter(([name]) => !present.has(name)).map(([name, places]) => `${name} (${places.join(', ')})`);
    assert.deepEqual(missing, [], `${what}: called but not assembled`);
    assert.ok(used.size >= least, `${what}: the scan finds ${used.size} names, expected at least ${least}`);
  }
});
