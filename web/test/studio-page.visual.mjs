#!/usr/bin/env node
// Looks at the built studio page in headless Chromium: builds it into a temporary folder (or uses
// --out DIR as built), serves that folder on 127.0.0.1 with the page's content security policy
// (connect-src narrowed to 'self', since no command channel is present), and for each viewport
// writes a screenshot to /tmp and reports console errors, page errors and policy violations.
// Exits 1 when any error or violation was seen.
//
//   node web/test/studio-page.visual.mjs [--root REPO] [--out DIR] [--shots /tmp]
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './browser/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const root = resolve(option('--root', join(here, '..', '..')));
const shotFolder = resolve(option('--shots', '/tmp'));
const given = option('--out', null);

const policy = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob: graph-asset: http://graph-asset.localhost",
  "media-src 'self' blob: graph-asset: http://graph-asset.localhost",
  "frame-src 'self' graph-asset: http://graph-asset.localhost",
  "connect-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
};

// Each shot is a viewport and, optionally, a page-side preparation that stages a state the studio's
// code will produce later (sample sidebar rows, presentation mode, an open dialog), so that the
// style sheet's rules for that markup can be looked at too.
const shots = [
  { name: '1440x900', width: 1440, height: 900 },
  { name: '900x700', width: 900, height: 700 },
  { name: '600x900', width: 600, height: 900 },
  { name: '900x700-collapsed', width: 900, height: 700, prepare: 'collapsed' },
  { name: '1440x900-populated', width: 1440, height: 900, prepare: 'populated' },
  { name: '1440x900-presenting', width: 1440, height: 900, prepare: 'presenting' },
  { name: '1440x900-dialog', width: 1440, height: 900, prepare: 'dialog' },
];

function stage(kind) {
  const $ = (selector) => document.querySelector(selector);
  const row = (label, type, colour, shape, active) =>
    `<button class="entity-row${active ? ' active' : ''}" data-select-node="x"><span class="entity-symbol ${shape}" style="--swatch:${colour}"><i></i></span><span class="entity-text"><strong>${label}</strong><small>${type}</small></span></button>`;
  const filter = (label, count, colour, active, all) =>
    `<button class="filter-item${all ? ' all' : ''}${active ? ' active' : ''}" data-filter="x" aria-pressed="${active}"><i class="filter-swatch"${colour ? ` style="--swatch:${colour}"` : ''}></i><span class="filter-label">${label}</span><span class="count">${count}</span></button>`;
  if (kind === 'collapsed') {
    $('.graph-layout').classList.add('sidebar-collapsed');
  }
  if (kind === 'populated' || kind === 'presenting') {
    $('#graph-title-button').innerHTML = 'Harbour records of 1891 <span aria-hidden="true">✎</span>';
    $('#dirty-dot').hidden = false;
    const save = $('[data-action="save-graph"]');
    save.textContent = 'Save changes';
    save.classList.replace('button-quiet', 'button-primary');
    $('#graph-description-row').hidden = false;
    $('#graph-description').textContent = 'A demonstration graph built around selected archival evidence.';
    $('#type-filters').innerHTML = filter('All nodes', 5, '', true, true) + filter('Person', 3, '#357CA5', false) + filter('Event', 2, '#B77825', false);
    $('#link-type-filters').innerHTML = filter('All links', 4, '', false, true) + filter('witnessed', 4, '#598254', false);
    $('#entity-count').textContent = '5';
    $('#entity-list').innerHTML = row('Ada Marrow', 'Person', '#357CA5', 'circle', true) + row('Harbour fire', 'Event', '#B77825', 'diamond') + row('Customs ledger', 'Record', '#598254', 'square');
    const viewport = $('#graph-viewport');
    viewport.setAttribute('transform', 'translate(560 380)');
    const nodes = [[-160, -40, '#357CA5', 'Ada Marrow', true], [140, 60, '#B77825', 'Harbour fire', false], [20, -170, '#598254', 'Customs ledger', false]];
    viewport.innerHTML = `<g class="graph-edge selected"><line class="line" x1="-160" y1="-40" x2="140" y2="60" stroke="#598254"/><line class="hit" x1="-160" y1="-40" x2="140" y2="60"/><text class="edge-label" x="-10" y="4" text-anchor="middle">witnessed</text></g><g class="graph-edge"><line class="line" x1="20" y1="-170" x2="140" y2="60" stroke="#357CA5"/></g>` +
      nodes.map(([x, y, c, l, sel]) => `<g class="graph-node${sel ? ' selected' : ''}" transform="translate(${x} ${y})"><circle class="halo" r="24" stroke="${c}"/><circle r="15" fill="${c}"/><circle r="4" fill="#ffffff" opacity=".8"/><text text-anchor="middle" y="29"><tspan x="0" dy="0">${l}</tspan></text></g>`).join('');
    const preview = $('#graph-preview');
    preview.hidden = false;
    preview.style.setProperty('--item-color', '#357CA5');
    const hub = $('#preview-hub');
    Object.assign(hub.style, { left: '20px', top: '20px', width: '320px', height: '100px' });
    hub.innerHTML = '<div><p class="eyebrow">NODE · 1 FILE</p><h2 title="Ada Marrow">Ada Marrow</h2><p class="muted-copy">Person</p><button class="preview-close" data-action="close-preview" aria-label="Close previews">×</button></div><div class="preview-hub-actions"><span class="preview-pagination">1 of 1</span></div>';
    $('#preview-cards').innerHTML = '<button class="preview-card preview-image" data-action="view-preview" style="left:870px;top:480px;width:248px;height:260px"><span class="preview-tile preview-face" aria-hidden="true"><span class="preview-file-icon">▧</span><strong>portrait.jpg</strong><small><span class="preview-kind">IMAGE · </span>View image</small></span></button>';
    $('.preview-connectors').innerHTML = '<path class="preview-stem" d="M 400 340 Q 300 250 200 120"/><circle r="4" cx="400" cy="340"/>';
  }
  if (kind === 'presenting') {
    $('#app').classList.add('presenting');
    $('#presentation-graph-header').hidden = false;
    $('#presentation-graph-title').textContent = 'Harbour records of 1891';
    $('#presentation-footer').hidden = false;
    $('#ordered-navigation').hidden = false;
    $('#navigation-status').textContent = '2 of 5 · Ada Marrow';
    $('#navigation-controls').innerHTML = '<button class="button" data-action="navigation-restart" aria-label="Restart plan" title="Restart plan"><svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2"><path d="M3 10a9 9 0 1 1 2.6 8.4M3 4v6h6"/></svg></button><button class="button" data-action="navigation-previous" aria-label="Previous step" title="Previous step"><svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2"><path d="M5 4v16M19 4 7 12l12 8Z"/></svg></button><span id="navigation-step" class="navigation-step-count" aria-hidden="true">2 / 5</span><button class="button button-primary" data-action="navigation-next" aria-label="Next step" title="Next step"><svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2"><path d="M19 4v16M5 4l12 8-12 8Z"/></svg></button>';
    $('#preview-content').innerHTML = '<div class="viewer-heading"><div><p class="eyebrow">Ada Marrow / IMAGE</p><h2>portrait.jpg</h2></div><button class="button button-quiet viewer-return-graph" data-action="viewer-return-graph">Back to graph</button></div><div class="viewer-body"><p class="viewer-file">A preview is not available for this file.</p></div><div class="viewer-description"><p>A studio portrait, about 1890.</p><p>Source: Harbour archive</p></div>';
    $('#graph-host').inert = true;
    $('#preview-dialog').show();
  }
  if (kind === 'dialog') {
    $('#graph-description-title').textContent = 'Harbour records of 1891';
    $('#graph-description-full').textContent = 'A demonstration graph built around selected archival evidence. Every node carries notes.';
    $('#graph-description-dialog').showModal();
    const toast = $('#toast');
    toast.textContent = 'Could not save: the library is locked.';
    toast.classList.add('visible', 'error');
  }
}

function serve(folder) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    if (!file.startsWith(folder + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Content-Security-Policy': policy,
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

const out = given ? resolve(given) : await mkdtemp(join(tmpdir(), 'studio-page-'));
if (!given) {
  const { buildPage } = await import(join(root, 'scripts', 'build-page.mjs'));
  await buildPage({ root, out });
}
const server = await serve(out);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser();

let failures = 0;
try {
  for (const shot of shots) {
    const viewport = { width: shot.width, height: shot.height };
    const page = await browser.newPage({ viewport });
    const problems = [];
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.addInitScript(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (event) => {
        window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
      });
    });
    await page.goto(base, { waitUntil: 'load' });
    // Staging runs through the automation channel, which the page's policy does not cover.
    if (shot.prepare) await page.evaluate(stage, shot.prepare);
    await page.waitForTimeout(400);
    const violations = await page.evaluate(() => window.__violations);
    problems.push(...violations.map((entry) => `policy violation: ${entry}`));
    const facts = await page.evaluate(() => {
      const box = (selector) => {
        const element = document.querySelector(selector);
        if (!element) return null;
        const { x, y, width, height } = element.getBoundingClientRect();
        return [x, y, width, height].map(Math.round).join(',');
      };
      return {
        topbar: box('.topbar'),
        sidebar: box('#entity-sidebar'),
        toggle: box('.sidebar-toggle'),
        canvas: box('.canvas-panel'),
        host: box('#graph-host'),
        foot: getComputedStyle(document.querySelector('.canvas-foot')).display,
        notices: JSON.parse(document.getElementById('third-party-notices').textContent).length,
        demoNodes: JSON.parse(document.getElementById('demo-graph').textContent).nodes?.length,
      };
    });
    const file = join(shotFolder, `studio-${shot.name}.png`);
    await page.screenshot({ path: file });
    console.log(`${shot.name}: ${file}`);
    console.log(`  ${JSON.stringify(facts)}`);
    for (const problem of problems) console.log(`  ${problem}`);
    failures += problems.length;
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  if (!given) await rm(out, { recursive: true, force: true });
}
process.exitCode = failures ? 1 : 0;
