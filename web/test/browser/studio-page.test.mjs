// The built studio page (dist-desktop/index.html) in Chromium against the test host: it loads
// under the studio's content security policy with no console error, no page error and no policy
// violation, and the page-side shell object is in place before the page's own scripts.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage, paths, skip, startHost } from './harness.mjs';

// Time for the studio's start-up (library restore, first render) to finish after the load event.
const settle = 3_000;

let host;
let browser;

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test('the studio page loads with no console error and no policy violation', { skip, timeout: 90_000 }, async () => {
  const tab = await newPage(browser);
  const problems = [];
  tab.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  tab.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await tab.addInitScript(() => {
    globalThis.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      globalThis.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });

  const response = await tab.goto(host.url('/'), { waitUntil: 'load' });
  assert.equal(response.status(), 200);
  const policy = response.headers()['content-security-policy'];
  assert.match(policy, /default-src 'self'/);
  assert.ok(policy.includes(host.origin), policy);
  await tab.waitForTimeout(settle);

  const page = await tab.evaluate(() => ({
    violations: globalThis.policyViolations,
    shell: typeof globalThis.vantrelShell?.invoke,
    firstInHead: document.head.firstElementChild?.getAttribute('src'),
  }));
  assert.deepEqual(page.violations, []);
  assert.deepEqual(problems, []);
  assert.equal(page.shell, 'function');
  assert.equal(page.firstInHead, '/__vantrel-shell.js');
  await tab.close();
});
