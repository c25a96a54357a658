// One studio page in Chromium through the test host, as most browser tests start: a fresh host
// and library, a browser with its own HOME, the page opened at a given size and waited for until
// the built-in example is drawn and the restore has ended. Page errors are collected in
// `problems`; `close()` ends browser and host.
import { launchBrowser, newPage, paths, startHost, waitFor } from './harness.mjs';

/** Opens the studio; answers { host, browser, tab, problems, close() }. */
export async function openStudioSession({ width = 1440, height = 900, webgl = false } = {}) {
  const host = await startHost({ assets: paths.distDesktop });
  const problems = [];
  let browser;
  try {
    browser = await launchBrowser({ home: host.home, webgl });
    const tab = await newPage(browser);
    await tab.setViewportSize({ width, height });
    tab.on('pageerror', (error) => problems.push(error.message));
    await tab.goto(host.url('/'));
    await tab.waitForSelector('#graph-viewport > .graph-node');
    await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
    const close = async () => {
      await browser.close();
      await host.stop();
    };
    return { host, browser, tab, problems, close };
  } catch (error) {
    await browser?.close();
    await host.stop();
    throw error;
  }
}
