// Shared equipment of the browser tests: starting the test host (build/graph-testhost) on a free
// port with a temporary library root and HOME, and launching Debian's Chromium headless through
// playwright-core. The paths come from the environment that the browser_tests CTest entry sets:
//   VG_TESTHOST      the graph-testhost program
//   VG_DIST_DESKTOP  the built studio page folder (dist-desktop/)
//   VG_EXAMPLE       the example graph folder (graph.json + assets/)
// Without them the tests skip, so a plain `node --test` in web/ stays a logic-only run.
// Also: waiting for a condition, reading the library's stored record, and test pages that bundle
// chosen modules into the real studio markup.
import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, mkdir, readdir, readFile, rm, symlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const paths = {
  testhost: process.env.VG_TESTHOST,
  distDesktop: process.env.VG_DIST_DESKTOP,
  example: process.env.VG_EXAMPLE,
};

export const skip =
  paths.testhost && paths.distDesktop && paths.example
    ? false
    : 'needs VG_TESTHOST, VG_DIST_DESKTOP and VG_EXAMPLE (run through ctest -R browser_tests)';

const startTimeout = 15_000;
const stopTimeout = 5_000;

export function temporaryFolder(name) {
  return mkdtemp(join(tmpdir(), `vg-browser-${name}-`));
}

/**
 * Starts graph-testhost serving `assets`, with a fresh library root and HOME. Answers
 * { origin, root, home, url(path), request(method, path, body), stop() }; stop() ends the host
 * (SIGTERM, then SIGKILL) and removes both temporary folders.
 */
export async function startHost({ assets }) {
  const root = await temporaryFolder('root');
  const home = await temporaryFolder('home');
  await mkdir(join(home, '.local', 'share'), { recursive: true });
  const child = spawn(paths.testhost, ['--root', root, '--assets', assets, '--port', '0'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local', 'share'), XDG_CONFIG_HOME: join(home, '.config') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  let origin;
  try {
    origin = await new Promise((resolve, reject) => {
      let output = '';
      const timer = setTimeout(() => reject(new Error(`graph-testhost did not start in time. ${errors}`)), startTimeout);
      child.stdout.on('data', (chunk) => {
        output += chunk;
        const line = output.split('\n');
        if (line.length < 2) return;
        clearTimeout(timer);
        const match = /^listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line[0]);
        if (match) resolve(match[1]);
        else reject(new Error(`graph-testhost wrote an unexpected first line: ${line[0]}`));
      });
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        reject(new Error(`graph-testhost ended (${code ?? signal}) before listening: ${errors}`));
      });
    });
  } catch (error) {
    child.kill('SIGKILL');
    await rm(root, { recursive: true, force: true });
    await rm(home, { recursive: true, force: true });
    throw error;
  }

  async function request(method, path, body) {
    const response = await fetch(origin + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(30_000),
    });
    const text = await response.text();
    let value = text;
    try {
      value = text === '' ? null : JSON.parse(text);
    } catch {
      // not JSON: the text itself
    }
    return { status: response.status, headers: response.headers, value };
  }

  async function stop() {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), stopTimeout);
      await exited;
      clearTimeout(timer);
    }
    await rm(root, { recursive: true, force: true });
    await rm(home, { recursive: true, force: true });
  }

  return { origin, root, home, url: (path) => origin + path, request, stop, stderr: () => errors };
}

/**
 * Headless Chromium with a fresh temporary profile; close() it at the end. With `webgl`, pages
 * get WebGL from the SwiftShader software renderer (for the 3D view) instead of no GPU at all.
 */
export function launchBrowser({ home, webgl = false } = {}) {
  const graphics = webgl ? ['--use-angle=swiftshader-webgl', '--enable-unsafe-swiftshader'] : ['--disable-gpu'];
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: 30_000,
    env: home ? { ...process.env, HOME: home } : process.env,
    args: [
      '--no-sandbox',
      ...graphics,
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

/** A page whose waits end after `timeout` ms instead of hanging the run. */
export async function newPage(browser, timeout = 20_000) {
  const page = await browser.newPage();
  page.setDefaultTimeout(timeout);
  return page;
}

/** Polls `check` every 50 ms until it answers a truthy value (answered) or `ms` pass (thrown). */
/**
 * Opens the page file `file` from file:// in a fresh 1280 x 800 tab with reduced motion, as a
 * recipient of an exported page would; answers the tab with the page's errors (thrown and logged)
 * and every request that left the local file (anything but file:, data: and blob:).
 */
export async function openOffline(browser, file) {
  const tab = await newPage(browser);
  await tab.setViewportSize({ width: 1280, height: 800 });
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  const errors = [];
  const outside = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  tab.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  tab.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) outside.push(request.url());
  });
  await tab.goto(pathToFileURL(file).href);
  return { tab, errors, outside };
}

export async function waitFor(check, what, ms = 10_000) {
  const started = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * A temporary assets folder holding the studio markup and built-in files of VG_DIST_DESKTOP with
 * `entry` bundled as its app.js, so a test page runs chosen modules in the real page and style.
 */
export async function buildTestPage(entry, name) {
  const { build } = await import('esbuild');
  const assets = await temporaryFolder(name);
  await build({ entryPoints: [entry], bundle: true, format: 'iife', target: 'chrome120', outfile: join(assets, 'app.js'), logLevel: 'silent' });
  await copyFile(join(paths.distDesktop, 'index.html'), join(assets, 'index.html'));
  await symlink(join(paths.distDesktop, 'builtin'), join(assets, 'builtin'));
  return assets;
}

/**
 * A test page of `entry` (see buildTestPage) served by a fresh test host and opened in a fresh
 * browser tab of `viewport` size. The page's uncaught errors, and with `consoleErrors` its console
 * errors, are collected in `problems`. Answers { tab, problems, close }.
 */
export async function openTestPage(entry, name, { viewport = null, consoleErrors = false } = {}) {
  const assets = await buildTestPage(entry, name);
  const host = await startHost({ assets });
  const browser = await launchBrowser({ home: host.home });
  const close = async () => {
    await browser.close();
    await host.stop();
    await rm(assets, { recursive: true, force: true });
  };
  const problems = [];
  try {
    const tab = await newPage(browser);
    if (viewport) await tab.setViewportSize(viewport);
    tab.on('pageerror', (error) => problems.push(error.message));
    if (consoleErrors) tab.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
    await tab.goto(host.url('/'));
    return { tab, problems, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Every current record (current.json) of the host's library, by project folder name. */
export async function storedRecords(host) {
  const projects = join(host.root, 'projects');
  const records = new Map();
  for (const name of await readdir(projects)) {
    if (!/^[0-9a-f]{64}$/.test(name)) continue;
    const text = await readFile(join(projects, name, 'current.json'), 'utf8').catch(() => null);
    if (text !== null) records.set(name, JSON.parse(text));
  }
  return records;
}

/** The current record of the one project in the host's library; thrown when there are others. */
export async function storedRecord(host) {
  const records = [...(await storedRecords(host)).values()];
  if (records.length !== 1) throw new Error(`The library holds ${records.length} projects, not one.`);
  return records[0];
}

/** The project whose graph has the title `title`: { name, record }, or null. */
export async function recordTitled(host, title) {
  for (const [name, record] of await storedRecords(host)) if (record.graph.graph.title === title) return { name, record };
  return null;
}
