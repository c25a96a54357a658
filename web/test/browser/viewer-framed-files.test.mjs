// The exported viewer page opened from file://, where the browser types every file beside the page
// by its name: attachments recorded as PDFs whose files are an SVG and an HTML page carrying
// script are opened by the plan's steps and run nothing (they show as file cards); a real PDF is
// still shown in its frame.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, openOffline, paths, skip, temporaryFolder, waitFor } from './harness.mjs';

let folder;
let browser;

// Compact JSON with sorted keys and the script-safe escapes, as the export fills the page.
function sortedJson(value) {
  if (Array.isArray(value)) return `[${value.map(sortedJson).join(',')}]`;
  if (value !== null && typeof value === 'object') {
    const keys = Object.keys(value).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${keys.map((key) => `${JSON.stringify(key)}:${sortedJson(value[key])}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

function fill(template, graph) {
  const data = sortedJson({ graph, transcripts: {} }).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
  const values = { __PRESENTATION_TITLE__: 'Framed files', __PRESENTATION_DATA__: data };
  return template.replace(/__PRESENTATION_(TITLE|DATA)__/g, (placeholder) => values[placeholder]);
}

const marker = 'framed-script-ran';
const hostile = {
  'assets/drawing.svg': `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><script>console.log('${marker}');alert('${marker}')</script><rect width="10" height="10"/></svg>`,
  'assets/page.html': `<!doctype html><title>x</title><script>console.log('${marker}');alert('${marker}')</script>`,
  'assets/upper.PDF.html': `<!doctype html><title>x</title><script>console.log('${marker}');alert('${marker}')</script>`,
};
const realPdf = 'assets/documents/harbour-board-oil-accounts.pdf';

function framedGraph() {
  const files = [...Object.keys(hostile), realPdf];
  return {
    schemaVersion: 1,
    graph: { id: 'framed-files', title: 'Framed files' },
    nodeTypes: [{ id: 'doc', label: 'Document', color: '#80c6df', shape: 'circle' }],
    edgeTypes: [{ id: 'cites', label: 'cites', color: '#ed8679', directed: true }],
    nodes: files.map((_, index) => ({ id: `n${index}`, typeId: 'doc', label: `Node ${index}`, notes: '', properties: {}, attachmentIds: [`a${index}`] })),
    edges: [],
    attachments: files.map((path, index) => ({
      id: `a${index}`,
      path,
      name: path.split('/').at(-1),
      mime: 'application/pdf',
      description: '',
      source: 'test',
    })),
    navigation: { steps: files.map((_, index) => ({ kind: 'node', id: `n${index}`, attachmentId: `a${index}` })) },
  };
}

before(async () => {
  if (skip) return;
  folder = await temporaryFolder('framed-files');
  await mkdir(join(folder, 'assets', 'documents'), { recursive: true });
  for (const [path, text] of Object.entries(hostile)) await writeFile(join(folder, path), text);
  await copyFile(join(paths.example, realPdf), join(folder, realPdf));
  const template = await readFile(join(paths.distDesktop, 'viewer-template.html'), 'utf8');
  await writeFile(join(folder, 'Framed files.html'), fill(template, framedGraph()));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

test('files recorded as PDFs that are not PDFs run no script when their plan step opens them; a real PDF is framed', { skip }, async () => {
  const { tab, errors, outside } = await openOffline(browser, join(folder, 'Framed files.html'));
  const ran = [];
  tab.on('console', (message) => message.text().includes(marker) && ran.push(message.text()));
  tab.on('dialog', (dialog) => {
    ran.push(`dialog: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  try {
    const names = [...Object.keys(hostile), realPdf].map((path) => path.split('/').at(-1));
    for (const [index, name] of names.entries()) {
      if (index > 0) await tab.click('#navigation-controls [data-action="navigation-next"]');
      await waitFor(
        () => tab.evaluate((expected) => document.getElementById('preview-dialog').open
          && document.querySelector('#preview-content .viewer-heading h2')?.textContent === expected, name),
        `step ${index + 1} to open ${name}`,
      );
      const shown = await tab.evaluate(() => ({
        frames: [...document.querySelectorAll('#preview-content iframe')].map((frame) => frame.getAttribute('src')),
        card: document.querySelector('#preview-content .viewer-file p')?.textContent ?? null,
      }));
      if (index < names.length - 1) {
        assert.deepEqual(shown, { frames: [], card: 'A preview is not available for this file.' }, name);
      } else {
        assert.deepEqual(shown.frames, ['assets/documents/harbour-board-oil-accounts.pdf']);
        // The framed PDF loads from beside the page.
        await waitFor(() => tab.frames().some((frame) => frame.url().endsWith('harbour-board-oil-accounts.pdf')), 'the PDF frame to load');
      }
    }
    // A script that ran would have logged or raised its dialog by now; give a late one its chance.
    await tab.waitForTimeout(500);
    assert.deepEqual(ran, []);
    assert.deepEqual(errors, []);
    // Chromium's own PDF viewer loads its parts from chrome:// and its extension: nothing else leaves.
    assert.deepEqual(outside.filter((url) => !/^chrome(-extension)?:/.test(url)), []);
  } finally {
    await tab.close();
  }
});
