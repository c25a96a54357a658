#!/usr/bin/env node
// Pictures and stored documents of one build, for comparing two builds (before and after a
// change) with ImageMagick (`compare -metric AE -fuzz 2% a.png b.png diff.png`) and diff. In
// headless Chromium at 1440×900 through the test host, in a fresh library:
//   example.png, example-selected.png          the built-in example as restored, then a node selected
//   scale-2400.png, -selected.png, -search.png  the 2,400-node benchmark document with a stored layout,
//                                               opened from "Open", a node row selected, a search
//   example-stored.json, scale-2400-stored.json the document the library holds after "Save"
// Each picture is taken once the page is quiet and its toast has gone.
//
//   node web/bench/picture-compare.mjs --out FOLDER [--root CHECKOUT] [--build BUILD] [--dist DIST]
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { launchBrowser, newPage, paths, recordTitled, startHost, waitFor } from '../test/browser/harness.mjs';
import { measuredTree, option, untilQuiet } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';

const out = option('--out');
if (!out) throw new Error('give the folder for the pictures: --out FOLDER');
const folder = resolve(out);
const tree = measuredTree();
paths.testhost = tree.testhost;
paths.distDesktop = tree.dist;
const nodes = 2400;

await mkdir(folder, { recursive: true });
const host = await startHost({ assets: tree.dist });
const browser = await launchBrowser({ home: host.home, webgl: true });
try {
  const graph = scaleGraph(nodes);
  const tab = await newPage(browser, 300_000);
  const problems = [];
  tab.on('pageerror', (error) => problems.push(error.message));
  await tab.setViewportSize({ width: 1440, height: 900 });
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  const cdp = await tab.context().newCDPSession(tab);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  // Quiet, no toast, and the caret of a focused field hidden (it blinks).
  const still = async () => {
    await untilQuiet(cdp, 90);
    await tab.waitForFunction(() => !document.getElementById('toast').classList.contains('visible') && getComputedStyle(document.getElementById('toast')).opacity === '0', null, { timeout: 20_000 }).catch(() => {});
    await tab.addStyleTag({ content: '* { caret-color: transparent !important; }' });
    await untilQuiet(cdp, 90);
  };
  const picture = async (name) => {
    await still();
    await tab.screenshot({ path: join(folder, `${name}.png`) });
  };
  const saveAndKeep = async (title, name) => {
    const before = (await recordTitled(host, title))?.record.revision ?? -1;
    await tab.click('[data-action="save-graph"]');
    const stored = await waitFor(async () => {
      const found = await recordTitled(host, title);
      return found && found.record.revision > before && found.record;
    }, `the save of ${title}`, 60_000);
    await writeFile(join(folder, `${name}-stored.json`), JSON.stringify(stored.graph, null, 1));
  };

  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await tab.waitForFunction(() => !document.getElementById('app').inert);
  const exampleTitle = await tab.evaluate(() => document.getElementById('graph-title-button').firstChild.textContent.trim());
  await picture('example');
  await tab.click('#entity-list .entity-row >> nth=2');
  await picture('example-selected');
  await saveAndKeep(exampleTitle, 'example');

  const saved = await host.request('POST', '/invoke/save_project', { graph, session: null, revision: null, references: {} });
  if (saved.status !== 200) throw new Error(`could not seed the ${nodes}-node graph: ${JSON.stringify(saved.value)}`);
  await still();
  await tab.click('[data-action="saved-graphs"]');
  await tab.click(`#dialog-body .saved-graph-row:has(strong:text-is("${graph.graph.title}"))`);
  await tab.waitForFunction((count) => document.querySelectorAll('#graph-viewport > .graph-node').length === count, nodes);
  await picture(`scale-${nodes}`);
  await saveAndKeep(graph.graph.title, `scale-${nodes}`);
  await tab.locator(`#entity-list [data-select-node="n${nodes / 3}"]`).click();
  await picture(`scale-${nodes}-selected`);
  await tab.fill('#search', 'harbour');
  await picture(`scale-${nodes}-search`);
  if (problems.length > 0) console.log(`page errors: ${problems.join('; ')}`);
  console.log(`pictures and stored documents of ${tree.dist} in ${folder}`);
} finally {
  await browser.close();
  await host.stop();
}
