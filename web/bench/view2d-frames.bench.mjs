#!/usr/bin/env node
// Main-thread cost of one frame of the live 2D view while the force simulation moves every node,
// measured in headless Chromium at 1440×900 over a synthetic document with no stored layout.
// Pages (each a copy of the built studio index.html whose app.js is replaced by a bundle of
// web/bench/pages/*-page.mjs, served from 127.0.0.1):
//   view     the real engine: createGraphView + renderGraph, then tick + draw2DPositions per frame
//   bare     the same elements, classes, forces and attribute writes, with no engine around them
//   circles  one circle per node and one line per link, the same forces (for scale)
// Sizes: 100, 1,000 and 5,000 nodes with three links per node (bare and circles at 1,000 only,
// unless --every-size). Each measurement is a fresh page: load, 30 warm-up frames, then the CDP
// Performance counters (TaskDuration, ScriptDuration, RecalcStyleDuration, LayoutDuration) read
// before and after 200 frames. The counters run on the renderer main thread's own CPU time
// (timeDomain threadTicks), so time the thread spends descheduled on a busy machine is not
// counted. The table shows the median of the runs in ms per frame, and the range of the totals.
//
//   node web/bench/view2d-frames.bench.mjs [--runs 3] [--frames 200] [--warm-up 30]
//        [--sizes 100,1000,5000] [--every-size] [--dist dist-desktop]
//
// --dist names the built page folder whose index.html is copied (node scripts/build-web.mjs).
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { launchBrowser, newPage } from '../test/browser/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const runs = Number(option('--runs', 3));
const frameCount = Number(option('--frames', 200));
const warmUpFrames = Number(option('--warm-up', 30));
const dist = resolve(option('--dist', join(here, '..', '..', 'dist-desktop')));
const everySize = process.argv.includes('--every-size');
const sizes = option('--sizes', '100,1000,5000').split(',').map(Number);

const pages = ['view', 'bare', 'circles'];
const cases = sizes.flatMap((nodes) =>
  pages.filter((page) => page === 'view' || nodes === 1000 || everySize).map((page) => ({ page, nodes, links: nodes * 3 })),
);

/** Bundles each page entry and writes `<page>.html`, the studio markup loading that bundle. */
async function preparePages(folder) {
  const markup = await readFile(join(dist, 'index.html'), 'utf8');
  const appScript = '<script src="app.js" defer></script>';
  if (!markup.includes(appScript)) throw new Error(`${dist}/index.html has no ${appScript}`);
  for (const page of pages) {
    await build({
      entryPoints: [join(here, 'pages', `${page}-page.mjs`)],
      bundle: true,
      format: 'iife',
      target: 'chrome120',
      outfile: join(folder, `${page}.js`),
      logLevel: 'silent',
    });
    await writeFile(join(folder, `${page}.html`), markup.replace(appScript, `<script src="${page}.js" defer></script>`));
  }
}

function serve(folder) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };
  const server = createServer(async (request, response) => {
    const file = normalize(join(folder, new URL(request.url, 'http://127.0.0.1').pathname));
    if (!file.startsWith(folder + sep)) return response.writeHead(403).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

async function counters(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
}

/** One measurement on a fresh page: ms per frame of task, script, style + layout, and more. */
async function measure(browser, base, { page: name, nodes }) {
  const page = await newPage(browser, 180_000);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  try {
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(`${base}${name}.html`);
    await page.waitForFunction(() => globalThis.frameBench !== undefined);
    const loaded = await page.evaluate((count) => frameBench.load(count), nodes);
    await page.evaluate((count) => frameBench.frames(count), warmUpFrames);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const before = await counters(cdp);
    const { interval, tick, draw } = await page.evaluate((count) => frameBench.frames(count), frameCount);
    const after = await counters(cdp);
    if (problems.length > 0) throw new Error(`${name} page: ${problems.join('; ')}`);
    const perFrame = (key) => ((after[key] - before[key]) * 1000) / frameCount;
    const task = perFrame('TaskDuration');
    const script = perFrame('ScriptDuration');
    const styleLayout = perFrame('RecalcStyleDuration') + perFrame('LayoutDuration');
    return {
      task,
      script,
      styleLayout,
      other: task - script - styleLayout,
      tick,
      draw,
      interval,
      elements: loaded.elements,
      host: loaded.host.join('×'),
      signature: await page.evaluate(() => frameBench.signature()),
    };
  } finally {
    await page.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function printTable(results) {
  const key = (page, nodes) => `${page} ${nodes}`;
  const total = new Map(results.map((r) => [key(r.page, r.nodes), r.task]));
  const ratio = (r, other) => {
    const floor = total.get(key(other, r.nodes));
    return floor === undefined || r.page === other ? '' : `${(r.task / floor).toFixed(2)}×`;
  };
  const header = ['page', 'nodes', 'links', 'SVG elements', 'ms/frame', 'range', 'script', 'style+layout', 'other', 'tick', 'draw', 'rAF interval', '/bare', '/circles'];
  const rows = results.map((r) => [
    r.page, r.nodes, r.links, r.elements, r.task.toFixed(2), r.range.map((value) => value.toFixed(1)).join('–'), r.script.toFixed(2), r.styleLayout.toFixed(2),
    r.other.toFixed(2), r.tick.toFixed(2), r.draw.toFixed(2), r.interval.toFixed(1), ratio(r, 'bare'), ratio(r, 'circles'),
  ].map(String));
  const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
  const line = (cells) => cells.map((cell, column) => (column < 1 ? cell.padEnd(widths[column]) : cell.padStart(widths[column]))).join('  ');
  console.log(line(header));
  for (const row of rows) console.log(line(row));
}

const folder = await mkdtemp(join(tmpdir(), 'view2d-frames-'));
let server;
let browser;
try {
  await preparePages(folder);
  server = await serve(folder);
  browser = await launchBrowser();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const samples = new Map(cases.map((item) => [item, []]));
  // Runs go round all cases in turn, every other run in reverse order, so that a slow spell of
  // the machine, or whatever one page leaves behind for the next, touches every case alike.
  for (let run = 0; run < runs; run += 1) {
    for (const item of run % 2 === 0 ? cases : [...cases].reverse()) {
      const sample = await measure(browser, base, item);
      samples.get(item).push(sample);
      console.error(`run ${run + 1}/${runs} ${item.page} ${item.nodes}: ${sample.task.toFixed(2)} ms/frame`);
    }
  }
  const results = cases.map((item) => {
    const taken = samples.get(item);
    const middle = (name) => median(taken.map((sample) => sample[name]));
    return {
      ...item,
      ...Object.fromEntries(['task', 'script', 'styleLayout', 'other', 'tick', 'draw', 'interval'].map((name) => [name, middle(name)])),
      range: [Math.min(...taken.map((sample) => sample.task)), Math.max(...taken.map((sample) => sample.task))],
      elements: taken[0].elements,
      host: taken[0].host,
      signature: taken[0].signature,
    };
  });
  console.log(`\nHeadless Chromium, 1440×900 page, graph host ${results[0].host} px; ${warmUpFrames} warm-up frames, ` +
    `${frameCount} measured frames, median of ${runs} runs. Main-thread CPU ms per frame; other = paint, commit and\n` +
    'the rest; tick and draw = wall-clock time of the simulation tick and of the draw call within the frame.');
  printTable(results);
  // Every page ran the same simulation from the same start, so their node positions must agree.
  for (const nodes of sizes) {
    const signatures = results.filter((r) => r.nodes === nodes).map((r) => r.signature.toFixed(3));
    if (new Set(signatures).size > 1) console.log(`warning: the pages at ${nodes} nodes moved differently (${signatures.join(', ')})`);
  }
} finally {
  await browser?.close();
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
