#!/usr/bin/env node
// The studio's autosave of a large graph, from the page to the library and back, through the test
// host (graph-testhost) and Debian's headless Chromium. The page (web/bench/pages/save-roundtrip-page.mjs)
// builds a valid graph of --mib MiB of compact JSON, saves it once to create the project (a new
// graph: no session, no revision), then times --saves further saves under the session and revision
// each reply hands back. Each save is timed in parts:
//   snapshot   the autosave's snapshot: the page's validation and its copy of the document
//   stringify  JSON.stringify of the command's arguments
//   request    the POST until the answer's headers arrive: upload, the host's work, first bytes
//   download   the rest of the answer's body
//   parse      JSON.parse of the answer
//   adopt      the bridge's check of the returned graph and its session table
// and, from the host's Server-Timing header, its reading of the arguments (host parse) and the
// command itself up to its reply's text (host command: validation, one serialisation, the two
// synced writes and the reply). What remains of request + download is the channel (transport).
//
// The same page runs twice: driven by playwright-core (as the browser tests drive it), and in a
// Chromium started without a debugger, reporting through its console log. Playwright keeps the
// DevTools network domain on, which copies every request and answer body, so the transport of the
// driven run is mostly that instrumentation; the undriven run shows the channel as a page sees it.
// The table shows the median over the saves, in ms; the first save (creation) is shown apart.
//
//   node web/bench/save-roundtrip.bench.mjs [--saves 10] [--mib 16] [--testhost build/graph-testhost]
//
// The host is --testhost, else VG_TESTHOST, else build/graph-testhost beside web/.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { launchBrowser, newPage, paths, startHost } from '../test/browser/harness.mjs';
import { median, option, printTable } from './page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const saves = Number(option('--saves', 10));
const mib = Number(option('--mib', 16));
paths.testhost = resolve(option('--testhost', paths.testhost ?? join(here, '..', '..', 'build', 'graph-testhost')));
const bytes = Math.floor(mib * 1024 * 1024) - 4096;
const chromium = '/usr/bin/chromium'; // the browser launchBrowser starts
const resultMark = 'save-roundtrip-result ';

/** name → duration pairs of a Server-Timing header, in ms. */
function serverTiming(header) {
  const parts = {};
  for (const entry of (header ?? '').split(',')) {
    const match = /^\s*([\w-]+)\s*;\s*dur=([\d.]+)/.exec(entry);
    if (match) parts[match[1]] = Number(match[2]);
  }
  return parts;
}

/** The results of the page driven by playwright-core: {bytes, first, runs}. */
async function driven(host) {
  const browser = await launchBrowser({ home: host.home });
  try {
    const page = await newPage(browser, 600_000);
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(host.url('/bench.html'));
    await page.waitForFunction(() => globalThis.saveBench !== undefined);
    const size = await page.evaluate((wanted) => saveBench.build(wanted), bytes);
    const first = await page.evaluate(() => saveBench.save());
    const runs = [];
    for (let i = 0; i < saves; i += 1) runs.push(await page.evaluate(() => saveBench.save()));
    if (problems.length > 0) throw new Error(problems.join('; '));
    return { bytes: size, first, runs };
  } finally {
    await browser.close();
  }
}

/** The results of the page in a Chromium without a debugger, read from its console log. */
async function undriven(host) {
  const profile = await mkdtemp(join(tmpdir(), 'vg-save-bench-profile-'));
  const child = spawn(
    chromium,
    ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--enable-logging=stderr', `--user-data-dir=${profile}`,
      host.url(`/bench.html?saves=${saves}&bytes=${bytes}`)],
    { env: { ...process.env, HOME: host.home }, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  const exited = new Promise((done) => child.once('exit', done));
  try {
    const text = await new Promise((done, fail) => {
      let log = '';
      const timer = setTimeout(() => fail(new Error('the undriven page gave no result in time')), 900_000);
      child.stderr.on('data', (chunk) => {
        log += chunk;
        const match = new RegExp(`${resultMark}([^\\s"]+)`).exec(log);
        if (match) {
          clearTimeout(timer);
          done(decodeURIComponent(match[1]));
        }
      });
      exited.then((code) => {
        clearTimeout(timer);
        fail(new Error(`chromium ended (${code}) without a result`));
      });
    });
    const result = JSON.parse(text);
    if (result.error) throw new Error(result.error);
    return result;
  } finally {
    child.kill('SIGKILL');
    await exited;
    await rm(profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

const assets = await mkdtemp(join(tmpdir(), 'vg-save-bench-'));
const host = { current: null };
try {
  await build({
    entryPoints: [join(here, 'pages', 'save-roundtrip-page.mjs')],
    bundle: true,
    format: 'iife',
    target: 'chrome120',
    outfile: join(assets, 'bench.js'),
    logLevel: 'silent',
  });
  await writeFile(
    join(assets, 'bench.html'),
    '<!doctype html><html><head><meta charset="utf-8"><script src="bench.js" defer></script></head><body></body></html>',
  );
  // Each run gets a host of its own, so both start from an empty library.
  const results = [];
  for (const run of [driven, undriven]) {
    host.current = await startHost({ assets });
    results.push(await run(host.current));
    await host.current.stop();
    host.current = null;
  }

  const steps = [
    ['snapshot (page)', (run) => run.snapshot],
    ['stringify (page)', (run) => run.stringify],
    ['request (POST to headers)', (run) => run.request],
    ['  host parse', (run) => serverTiming(run.server).parse],
    ['  host command', (run) => serverTiming(run.server).command],
    ['  transport', (run) => run.request + run.download - serverTiming(run.server).parse - serverTiming(run.server).command],
    ['download (body)', (run) => run.download],
    ['parse (page)', (run) => run.parse],
    ['adopt (page)', (run) => run.adopt],
    ['total', (run) => run.total],
  ];
  const cell = (value) => (Number.isFinite(value) ? value.toFixed(1) : 'n/a');
  const rows = steps.map(([name, pick]) => [
    name,
    ...results.flatMap((result) => [cell(median(result.runs.map(pick))), cell(pick(result.first))]),
  ]);
  console.log(`graph: ${(results[0].bytes / 1048576).toFixed(2)} MiB; host ${paths.testhost}`);
  console.log(`median of ${saves} saves under the session; "first": the save that created the project`);
  printTable(['step', 'driven', 'first', 'undriven', 'first'], rows);
} finally {
  await host.current?.stop();
  await rm(assets, { recursive: true, force: true });
}
