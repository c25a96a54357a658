// The desktop engine for page tests: WebKitGTK's own WebDriver (WebKitWebDriver, from Debian's
// webkit2gtk-driver) driving the engine's MiniBrowser on a private Xvfb display, so a test reads
// the layout, focus and selection that the desktop program's web view gives, not Chromium's.
// Pages come from the same test host as the browser tests (see ../browser/harness.mjs).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

const miniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser'].find(
  (path) => existsSync(path),
);

export const webkitSkip = !existsSync('/usr/bin/WebKitWebDriver') || !existsSync('/usr/bin/Xvfb') || !miniBrowser
  ? 'needs WebKitWebDriver (webkit2gtk-driver), the engine\'s MiniBrowser and Xvfb'
  : false;

const element = 'element-6066-11e4-a52e-4f735466cecf';
/** Key values of the WebDriver keyboard for `keys()`. */
export const Key = { Tab: '\uE004', Enter: '\uE007', Escape: '\uE00C', Shift: '\uE008', Control: '\uE009', Space: '\uE00D' };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Starts Xvfb on a display it picks itself; answers { display, stop }. */
function startXvfb(screen) {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${screen}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start in time')), 15_000);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      resolve({ display: `:${text.trim()}`, stop: () => child.kill('SIGTERM') });
    });
    child.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it took a display`)));
  });
}

async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(60_000),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

/**
 * A MiniBrowser of the desktop engine under a fresh Xvfb display and WebDriver session, with
 * `home` as its HOME. Answers the session's operations; close() ends the browser, the driver and
 * the display.
 */
export async function launchWebKit({ home, screen = '1400x1000', width = 1280, height = 800 } = {}) {
  const xvfb = await startXvfb(screen);
  const port = await freePort();
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, DISPLAY: xvfb.display, HOME: home ?? process.env.HOME, WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  driver.stderr.on('data', (chunk) => {
    log = (log + chunk).slice(-4000);
  });
  const base = `http://127.0.0.1:${port}`;
  const stopAll = () => {
    driver.kill('SIGTERM');
    xvfb.stop();
  };
  let id;
  try {
    const started = Date.now();
    for (;;) {
      const ready = await fetch(`${base}/status`).then((response) => response.ok, () => false);
      if (ready) break;
      if (Date.now() - started > 15_000) throw new Error(`WebKitWebDriver did not answer: ${log}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const session = await call(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
    });
    id = session.sessionId;
  } catch (error) {
    stopAll();
    throw error;
  }
  const at = (path) => `/session/${id}${path}`;
  const run = (method, path, body) => call(base, method, at(path), body);
  await run('POST', '/window/rect', { width, height });

  const find = async (selector) => (await run('POST', '/element', { using: 'css selector', value: selector }))[element];
  return {
    goto: (url) => run('POST', '/url', { url }),
    /** Runs `script` (a function's source, called with `args`) in the page; answers its result. */
    evaluate: (script, ...args) => run('POST', '/execute/sync', { script: `return (${script}).apply(null, arguments)`, args }),
    /** Runs an async function's source; answers what its promise resolves to. */
    evaluateAsync: (script, ...args) =>
      run('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1]; Promise.resolve((${script}).apply(null, Array.prototype.slice.call(arguments, 0, -1))).then(done, (error) => done({ error: String(error) }))`,
        args,
      }),
    click: async (selector) => run('POST', `/element/${await find(selector)}/click`, {}),
    /** Types `text` into the element, as the keyboard would. */
    type: async (selector, text) => run('POST', `/element/${await find(selector)}/value`, { text }),
    /** Presses each key of `chord` down in order, then lets them go in reverse: keys(Key.Control, 'a'). */
    keys: (...chord) =>
      run('POST', '/actions', {
        actions: [
          {
            type: 'key',
            id: 'keyboard',
            actions: [...chord.map((value) => ({ type: 'keyDown', value })), ...chord.toReversed().map((value) => ({ type: 'keyUp', value }))],
          },
        ],
      }),
    /** A PNG of the page as the engine paints it. */
    screenshot: async () => Buffer.from(await run('GET', '/screenshot'), 'base64'),
    async close() {
      await call(base, 'DELETE', at('')).catch(() => {});
      stopAll();
    },
  };
}

/**
 * The studio page in the desktop engine through a fresh test host and library, waited for until
 * the built-in example is drawn and the restore has ended. Answers { host, page, close() }.
 */
export async function openStudioInWebKit({ width = 1280, height = 800 } = {}) {
  const { paths, startHost, waitFor } = await import('../browser/harness.mjs');
  const host = await startHost({ assets: paths.distDesktop });
  let page;
  try {
    page = await launchWebKit({ home: host.home, width, height });
    await page.goto(host.url('/'));
    await waitFor(
      () => page.evaluate(() => document.querySelector('#graph-viewport > .graph-node') !== null && !document.getElementById('app').inert),
      'the example to be drawn and the restore to end',
      30_000,
    );
  } catch (error) {
    await page?.close();
    await host.stop();
    throw error;
  }
  return {
    host,
    page,
    close: async () => {
      await page.close();
      await host.stop();
    },
  };
}
