#!/usr/bin/env node
// Main-thread cost of one frame of the 3D view while its force layout moves every node, measured
// in headless Chromium (WebGL from SwiftShader) at 1440×900 over a synthetic document with no
// stored layout. Pages (each a copy of the built studio index.html whose app.js is replaced by a
// bundle of web/bench/pages/*3d-page.mjs, served from 127.0.0.1):
//   view   the real engine: createGraphView, view mode 3D, renderGraph, its label loop
//   bare   3d-force-graph with the same start points, forces, node meshes, links and arrows, and
//          one HTML label per node placed every frame in the simplest way
//   plain  3d-force-graph with its default nodes and links and no labels (for scale)
// Each measurement is a fresh page: load, wait for every node object and the first fit, reheat
// the layout, frame the camera alike, 30 warm-up frames, then the CDP Performance counters
// (TaskDuration, ScriptDuration, RecalcStyleDuration, LayoutDuration) read before and after 200
// frames; the table shows the median of the runs in ms per frame.
//
//   node web/bench/view3d-frames.bench.mjs [--runs 3] [--frames 200] [--warm-up 30]
//        [--nodes 1000] [--links 3000] [--dist dist-desktop]
//
// --dist names the built page folder whose index.html is copied (node scripts/build-web.mjs).
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, newPage } from '../test/browser/harness.mjs';
import { counters, median, option, preparePages, printTable, serve } from './page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runs = Number(option('--runs', 3));
const frameCount = Number(option('--frames', 200));
const warmUpFrames = Number(option('--warm-up', 30));
const nodes = Number(option('--nodes', 1000));
const links = Number(option('--links', 3000));
const dist = resolve(option('--dist', join(here, '..', '..', 'dist-desktop')));
const pages = ['view', 'bare', 'plain'];

/** One measurement on a fresh page: ms per frame of task, script, style + layout, and the rest. */
async function measure(browser, base, name) {
  const page = await newPage(browser, 600_000);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  try {
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(`${base}${name}.html`);
    await page.waitForFunction(() => globalThis.sceneBench !== undefined);
    const loaded = await page.evaluate(({ count, linkCount }) => sceneBench.load(count, linkCount), { count: nodes, linkCount: links });
    await page.evaluate((count) => sceneBench.frames(count), warmUpFrames);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const before = await counters(cdp);
    const { interval, labels } = await page.evaluate((count) => sceneBench.frames(count), frameCount);
    const after = await counters(cdp);
    if (problems.length > 0) throw new Error(`${name} page: ${problems.join('; ')}`);
    const perFrame = (key) => ((after[key] - before[key]) * 1000) / frameCount;
    const task = perFrame('TaskDuration');
    const script = perFrame('ScriptDuration');
    const styleLayout = perFrame('RecalcStyleDuration') + perFrame('LayoutDuration');
    return { task, script, styleLayout, other: task - script - styleLayout, interval, labels, objects: loaded.objects, host: loaded.host.join('×') };
  } finally {
    await page.close();
  }
}

function printResults(results) {
  const bare = results.find((r) => r.page === 'bare').task;
  const header = ['page', 'nodes', 'links', 'labels shown', 'ms/frame', 'script', 'style+layout', 'other', 'frame interval', '/bare'];
  const rows = results.map((r) => [
    r.page, nodes, links, r.labels, r.task.toFixed(2), r.script.toFixed(2), r.styleLayout.toFixed(2), r.other.toFixed(2),
    r.interval.toFixed(1), r.page === 'bare' ? '' : `${(r.task / bare).toFixed(2)}×`,
  ].map(String));
  printTable(header, rows);
}

const folder = await mkdtemp(join(tmpdir(), 'view3d-frames-'));
let server;
let browser;
try {
  await preparePages(dist, folder, Object.fromEntries(pages.map((page) => [page, join(here, 'pages', `${page}3d-page.mjs`)])));
  server = await serve(folder);
  browser = await launchBrowser({ webgl: true });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const samples = new Map(pages.map((page) => [page, []]));
  // Runs go round all pages in turn, so a slow spell of the machine touches every page alike.
  for (let run = 0; run < runs; run += 1) {
    for (const page of pages) {
      const sample = await measure(browser, base, page);
      samples.get(page).push(sample);
      console.error(`run ${run + 1}/${runs} ${page}: ${sample.task.toFixed(2)} ms/frame`);
    }
  }
  const results = pages.map((page) => {
    const taken = samples.get(page);
    const middle = (name) => median(taken.map((sample) => sample[name]));
    return { page, ...Object.fromEntries(['task', 'script', 'styleLayout', 'other', 'interval', 'labels'].map((name) => [name, middle(name)])), host: taken[0].host };
  });
  console.log(`\nHeadless Chromium with SwiftShader WebGL, 1440×900 page, graph host ${results[0].host} px; ${warmUpFrames} warm-up ` +
    `frames, ${frameCount} measured frames, median of ${runs} runs. Main-thread ms per frame; other = paint, commit, WebGL\n` +
    'command submission and the rest; frame interval = mean time between animation frames (the software renderer sets it).');
  printResults(results);
} finally {
  await browser?.close();
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
