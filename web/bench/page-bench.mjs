// Shared equipment of the page benchmarks: command-line options, the checkout and build being
// measured, test pages made of the built studio markup with a bundled entry in place of app.js, a
// static server for them on 127.0.0.1, the CDP Performance counters, waiting for a drawn frame and
// for a quiet main thread, the median, and a plain text table.
import { createServer } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

/** The value after `--name` on the command line, or `fallback`. */
export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

/** Prints `usage` and ends the process when the command line asks for --help (or -h). */
export function answerHelp(usage) {
  if (!process.argv.includes('--help') && !process.argv.includes('-h')) return;
  console.log(usage.trim());
  process.exit(0);
}

/**
 * What a benchmark measures: `--root` names a checkout (default this one), `--build` its build
 * folder (default <root>/build, holding graph-testhost and vantrel-graph) and `--dist` its built
 * studio page folder (default <root>/dist-desktop).
 */
export function measuredTree() {
  const root = resolve(option('--root', join(dirname(fileURLToPath(import.meta.url)), '..', '..')));
  const buildFolder = resolve(option('--build', join(root, 'build')));
  return {
    root,
    build: buildFolder,
    dist: resolve(option('--dist', join(root, 'dist-desktop'))),
    example: join(root, 'example'),
    testhost: join(buildFolder, 'graph-testhost'),
    program: join(buildFolder, 'vantrel-graph'),
  };
}

/**
 * Bundles each entry of `entries` (page name → module path) into `folder` and writes
 * `<page>.html`, the studio markup of `dist`/index.html loading that bundle.
 */
export async function preparePages(dist, folder, entries) {
  const markup = await readFile(join(dist, 'index.html'), 'utf8');
  const appScript = '<script src="app.js" defer></script>';
  if (!markup.includes(appScript)) throw new Error(`${dist}/index.html has no ${appScript}`);
  for (const [page, entry] of Object.entries(entries)) {
    await build({ entryPoints: [entry], bundle: true, format: 'iife', target: 'chrome120', outfile: join(folder, `${page}.js`), logLevel: 'silent' });
    await writeFile(join(folder, `${page}.html`), markup.replace(appScript, `<script src="${page}.js" defer></script>`));
  }
}

/** Serves the files of `folder` on a free loopback port; answers the listening server. */
export function serve(folder) {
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

/** The page's CDP Performance metrics as a record name → value. */
export async function counters(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
}

/** Settles once the page has drawn a frame after everything it was asked so far. */
export function nextFrame(tab) {
  return tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * Waits until the page's main thread stays quiet (under 15 ms of task time in a 1 s window) or
 * `capSeconds` pass. Answers { busy: task ms from the call until quiet, seconds: wall time until
 * quiet, quiet: false when the cap ended the wait }.
 */
export async function untilQuiet(cdp, capSeconds) {
  const started = performance.now();
  const first = (await counters(cdp)).TaskDuration;
  const samples = [{ at: started, task: first }];
  for (;;) {
    await sleep(250);
    const task = (await counters(cdp)).TaskDuration;
    const at = performance.now();
    samples.push({ at, task });
    // The window reaches back to the last sample a full second old: a busy main thread answers
    // the counters late, so a window of one late sample would look quiet.
    const windowStart = samples.findLast((sample) => sample.at <= at - 1000);
    const span = at - samples[0].at;
    if (windowStart && (samples.at(-1).task - windowStart.task) * 1000 < 15) {
      return { busy: (windowStart.task - first) * 1000, seconds: (windowStart.at - started) / 1000, quiet: true };
    }
    if (span >= capSeconds * 1000) return { busy: (samples.at(-1).task - first) * 1000, seconds: span / 1000, quiet: false };
  }
}

/**
 * Runs `act` (which gives the page input) and waits for the frame after it: answers the page's
 * main-thread task ms and the wall ms of both together. Needs Performance enabled on `cdp`.
 */
export async function timed(cdp, tab, act) {
  const before = (await counters(cdp)).TaskDuration;
  const started = performance.now();
  await act();
  await nextFrame(tab);
  const wall = performance.now() - started;
  return { task: ((await counters(cdp)).TaskDuration - before) * 1000, wall };
}

/** The median of the numbers. */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Prints rows of texts under the header: the first column left-aligned, the others right. */
export function printTable(header, rows) {
  const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
  const line = (cells) => cells.map((cell, column) => (column < 1 ? cell.padEnd(widths[column]) : cell.padStart(widths[column]))).join('  ');
  console.log(line(header));
  for (const row of rows) console.log(line(row));
}
