// The exported viewer page in Chromium, opened from file:// as a recipient opens an unpacked
// presentation: the built template (VG_DIST_DESKTOP/viewer-template.html) filled here as the
// export fills it, beside the example's files under assets/. The page loads nothing but its own
// folder, draws the graph with its saved layout and starts the plan; hostile titles and labels
// stay text; an empty graph, a failing document and an unfilled template say so.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { cp, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { graphButtonsMissing } from './accessibility-tree.mjs';
import { launchBrowser, openOffline, paths, skip, temporaryFolder, waitFor } from './harness.mjs';
import { assertDrawnInOrder, controlledGraph, words } from './user-text.mjs';

let folder;
let template;
let example;
let browser;

// Compact JSON with sorted keys, as the native writer gives it.
function sortedJson(value) {
  if (Array.isArray(value)) return `[${value.map(sortedJson).join(',')}]`;
  if (value !== null && typeof value === 'object') {
    const keys = Object.keys(value).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${keys.map((key) => `${JSON.stringify(key)}:${sortedJson(value[key])}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

const escapeTitle = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');

// The filling the export does: escaped title, script-safe data, one left-to-right pass.
function fill(graph, transcripts = {}) {
  const title = typeof graph?.graph?.title === 'string' ? graph.graph.title : '';
  const data = sortedJson({ graph, transcripts })
    .replace(/</g, '\\u003c')
    .replace(/\u2028/g, '\\u2028')
    .replace(/\u2029/g, '\\u2029');
  const values = { __PRESENTATION_TITLE__: escapeTitle(title), __PRESENTATION_DATA__: data };
  return template.replace(/__PRESENTATION_(TITLE|DATA)__/g, (placeholder) => values[placeholder]);
}

/** Writes `html` into the folder and opens it offline (see `openOffline`). */
async function openPage(html, name) {
  const file = join(folder, `${name}.html`);
  await writeFile(file, html);
  return openOffline(browser, file);
}

const read = (tab) =>
  tab.evaluate(() => ({
    title: document.title,
    heading: document.getElementById('case-title').textContent,
    headingTitle: document.getElementById('case-title').title,
    emptyHidden: document.getElementById('empty-case').hidden,
    emptyText: document.getElementById('empty-case').textContent.trim(),
    nodes: document.querySelectorAll('#graph-viewport .graph-node').length,
    labels: [...document.querySelectorAll('#graph-viewport .graph-node')].map((node) => node.textContent),
    svgHidden: document.getElementById('graph-svg').hidden || getComputedStyle(document.getElementById('graph-svg')).display === 'none',
    threeHidden: document.getElementById('graph-3d').hidden,
    pressed2d: document.querySelector('[data-action="view-2d"]').getAttribute('aria-pressed'),
    pressed3d: document.querySelector('[data-action="view-3d"]').getAttribute('aria-pressed'),
    planShown: !document.getElementById('ordered-navigation').hidden,
    footerShown: getComputedStyle(document.getElementById('presentation-footer')).display !== 'none'
      && !document.getElementById('presentation-footer').hidden,
    status: document.getElementById('navigation-status').textContent,
  }));

function smallGraph(title, labels, extra = {}) {
  return {
    schemaVersion: 1,
    graph: { id: 'small', title },
    nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: 'knows', color: '#ed8679', directed: true }],
    nodes: labels.map((label, index) => ({ id: `n${index}`, typeId: 'person', label, notes: '', properties: {}, attachmentIds: [] })),
    edges: [],
    attachments: [],
    ...extra,
  };
}

before(async () => {
  if (skip) return;
  template = await readFile(join(paths.distDesktop, 'viewer-template.html'), 'utf8');
  example = JSON.parse(await readFile(join(paths.example, 'graph.json'), 'utf8'));
  folder = await temporaryFolder('viewer');
  await cp(join(paths.example, 'assets'), join(folder, 'assets'), { recursive: true });
  browser = await launchBrowser({ webgl: true });
});

after(async () => {
  await browser?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

test('the example opens from file:// with its layout, starts its plan and loads nothing from elsewhere', { skip }, async () => {
  const title = `${example.graph.title} & <"quoted"> 'too'`;
  const graph = { ...example, graph: { ...example.graph, title } };
  const { tab, errors, outside } = await openPage(fill(graph), 'example');
  try {
    await waitFor(async () => (await read(tab)).planShown, 'the plan to start');
    const page = await read(tab);
    assert.equal(page.title, title);
    assert.equal(page.heading, title);
    assert.equal(page.headingTitle, title);
    assert.equal(page.nodes, example.nodes.length);
    assert.equal(page.emptyHidden, true);
    assert.equal(page.pressed2d, 'true');
    assert.equal(page.pressed3d, 'false');
    assert.equal(page.footerShown, true);
    assert.notEqual(page.status, '');

    // The saved 2D positions are where the nodes stand: the drawn node groups sit in the same
    // relative places as the stored points (the first against the others).
    const stored = new Map(example.layout.positions2d.map((point) => [point.id, point]));
    const drawn = await tab.evaluate(() =>
      [...document.querySelectorAll('#graph-viewport .graph-node')].map((node) => {
        const match = /translate\(([-\d.e]+)[ ,]+([-\d.e]+)\)/.exec(node.getAttribute('transform'));
        return { id: node.getAttribute('data-id'), x: Number(match[1]), y: Number(match[2]) };
      }),
    );
    const [first, ...rest] = drawn;
    for (const node of rest) {
      const a = stored.get(first.id);
      const b = stored.get(node.id);
      assert.ok(Math.abs(node.x - first.x - (b.x - a.x)) < 0.5 && Math.abs(node.y - first.y - (b.y - a.y)) < 0.5, node.id);
    }

    // Every node and link of the graph is a button in the accessibility tree, with its name.
    const buttons = await graphButtonsMissing(tab);
    assert.equal(buttons.drawn, example.nodes.length + example.edges.length);
    assert.deepEqual(buttons.missing, []);

    await tab.screenshot({ path: '/tmp/viewer-page-start.png' });
    // The description row opens the full description, and its dialog closes again.
    await tab.click('#graph-description-button');
    assert.equal(await tab.evaluate(() => document.getElementById('graph-description-dialog').open), true);
    assert.equal(await tab.evaluate(() => document.getElementById('graph-description-full').textContent), example.graph.description);
    await tab.click('#graph-description-dialog .dialog-actions [data-action="close-graph-description"]');
    assert.equal(await tab.evaluate(() => document.getElementById('graph-description-dialog').open), false);
    // The plan goes on from its footer, and the attachments come from the folder beside the page.
    await tab.click('#navigation-controls [data-action="navigation-next"]');
    await waitFor(() => tab.evaluate(() => document.getElementById('preview-dialog').open), 'the first attachment to open');
    await waitFor(
      () => tab.evaluate(() => [...document.querySelectorAll('#preview-content img')].some((image) => image.complete && image.naturalWidth > 0)),
      'the attachment image to load from assets/',
    );
    await tab.screenshot({ path: '/tmp/viewer-page-example.png' });

    // The view switch: 3D and back, the pressed state following.
    await tab.keyboard.press('Escape');
    await tab.click('[data-action="view-3d"]');
    await waitFor(async () => (await read(tab)).pressed3d === 'true' && !(await read(tab)).threeHidden, '3D to show');
    await tab.click('[data-action="view-2d"]');
    await waitFor(async () => (await read(tab)).pressed2d === 'true', '2D to show again');

    // On a phone-sized screen the canvas fills the page between the header and the footer.
    await tab.setViewportSize({ width: 420, height: 760 });
    const sizes = await tab.evaluate(() => ({
      host: document.getElementById('graph-host').getBoundingClientRect().height,
      footer: document.getElementById('presentation-footer').getBoundingClientRect().bottom,
    }));
    assert.ok(sizes.host > 500, JSON.stringify(sizes));
    assert.ok(Math.abs(sizes.footer - 760) < 1, JSON.stringify(sizes));

    assert.deepEqual(errors, []);
    assert.deepEqual(outside, []);
  } finally {
    await tab.close();
  }
});

test('hostile titles and labels stay text, and the data placeholder in a title is left alone', { skip }, async () => {
  const label = 'Closing </script><script>window.injected = 1</script> and \u2028 line';
  const title = 'Plan __PRESENTATION_DATA__ & __PRESENTATION_TITLE__';
  const html = fill(smallGraph(title, [label, '<b>bold</b>']));
  assert.ok(!html.slice(html.indexOf('id="presentation-data"')).includes(label), 'the label is escaped in the data');
  const { tab, errors, outside } = await openPage(html, 'hostile');
  try {
    const page = await read(tab);
    assert.equal(page.title, title);
    assert.equal(page.heading, title);
    assert.equal(page.nodes, 2);
    assert.ok(page.labels.some((text) => text.includes('</script>')), page.labels.join(' | '));
    assert.equal(await tab.evaluate(() => window.injected), undefined);
    assert.equal(await tab.evaluate(() => document.querySelectorAll('b').length), 0);
    // Without a plan the footer stays out of sight.
    assert.equal(page.planShown, false);
    assert.equal(page.footerShown, false);
    assert.deepEqual(errors, []);
    assert.deepEqual(outside, []);
  } finally {
    await tab.close();
  }
});

test('labels, type names and file names with direction controls keep the plan\'s and the viewer\'s words in order', { skip }, async () => {
  const { ada, bo, knows, memo } = words;
  await writeFile(join(folder, 'assets', 'memo.txt'), 'A memo.\n');
  const { tab, errors, outside } = await openPage(fill(controlledGraph()), 'direction-controls');
  try {
    await waitFor(async () => (await read(tab)).planShown, 'the plan to start');
    await tab.click('#navigation-controls [data-action="navigation-next"]');
    await waitFor(() => tab.evaluate(() => document.getElementById('preview-dialog').open), 'the link\'s file to open');
    await assertDrawnInOrder(tab, '#navigation-status', ['2 of 2 · ', memo, ' · Link · ', ada, ' — ', knows, ' — ', bo], 'the plan\'s status');
    await assertDrawnInOrder(tab, '#preview-content .eyebrow', [knows, ' / DOCUMENT'], 'the viewer\'s heading');
    await assertDrawnInOrder(tab, '#preview-hub .preview-subtitle', [ada, ' → ', bo], 'the link\'s preview');
    await tab.screenshot({ path: '/tmp/viewer-page-direction-controls.png' });
    assert.deepEqual(errors, []);
    assert.deepEqual(outside, []);
  } finally {
    await tab.close();
  }
});

test('layouts, empty graphs and pages that cannot open', { skip }, async () => {
  const noTitle = smallGraph('x', ['One']);
  delete noTitle.graph.title;
  const cases = [
    {
      name: 'three-d',
      html: fill({ ...smallGraph('Deep', ['A', 'B']), layout: { mode: '3d', positions2d: [], positions3d: [] } }),
      check: (page) => {
        assert.equal(page.pressed3d, 'true');
        assert.equal(page.threeHidden, false);
      },
    },
    {
      name: 'empty',
      html: fill(smallGraph('Nothing yet', [])),
      check: (page) => {
        assert.equal(page.heading, 'Nothing yet');
        assert.equal(page.emptyHidden, false);
        assert.equal(page.emptyText, 'This graph has no nodes.');
      },
    },
    {
      name: 'invalid',
      html: fill({ ...smallGraph('Broken', ['A']), edges: [{ id: 'e', sourceId: 'n0', targetId: 'gone', typeId: 'knows', attachmentIds: [] }] }),
      check: (page) => {
        assert.equal(page.heading, 'Could not open presentation');
        assert.equal(page.emptyHidden, false);
        assert.notEqual(page.emptyText, 'This graph has no nodes.');
        assert.ok(page.emptyText.length > 0);
        assert.equal(page.nodes, 0);
      },
    },
    {
      name: 'unfilled',
      html: template,
      check: (page) => {
        assert.equal(page.heading, 'Could not open presentation');
        assert.equal(page.emptyHidden, false);
        assert.match(page.emptyText, /JSON/);
      },
    },
    {
      name: 'untitled',
      html: fill(noTitle),
      check: (page) => {
        assert.equal(page.title, '');
        assert.equal(page.heading, 'Could not open presentation');
      },
    },
  ];
  for (const { name, html, check } of cases) {
    const { tab, errors, outside } = await openPage(html, name);
    try {
      await waitFor(async () => (await read(tab)).heading !== '' || !(await read(tab)).emptyHidden, `${name} to start`);
      const page = await read(tab);
      check(page);
      if (name === 'empty') await tab.screenshot({ path: '/tmp/viewer-page-empty.png' });
      if (name === 'invalid') await tab.screenshot({ path: '/tmp/viewer-page-invalid.png' });
      assert.deepEqual(errors, [], name);
      assert.deepEqual(outside, [], name);
    } finally {
      await tab.close();
    }
  }
});

test('a recording shows its transcript from the presentation data, or says the presentation lacks it', { skip }, async () => {
  const text = 'The lanterns were on the cliff path';
  let offset = 0;
  const words = text.split(' ').map((word, index) => {
    const entry = { text: word, startOffset: offset, endOffset: offset + word.length, startMs: index * 400, endMs: index * 400 + 350 };
    offset += word.length + 1;
    return entry;
  });
  const transcript = {
    format: 'ulmarod.audio-transcript',
    schemaVersion: 1,
    timeUnit: 'milliseconds',
    audio: { file: 'nell-ardine-1958.mp3', bytes: 1, mimeType: 'audio/mpeg' },
    durationMs: 3000,
    passages: [{ text, startMs: 0, endMs: 3000, words }],
  };
  const graph = smallGraph('Tape', ['Nell'], {
    attachments: [
      { id: 'tape', path: 'assets/audio/nell-ardine-1958.mp3', name: 'tape.mp3', mime: 'audio/mpeg', source: '', transcriptId: 'tape-words' },
      { id: 'tape-words', path: 'assets/audio/tape-words.json', name: 'tape-words.json', mime: 'application/json', source: '' },
    ],
    navigation: { steps: [{ kind: 'node', id: 'n0', attachmentId: 'tape' }] },
  });
  graph.nodes[0].attachmentIds = ['tape'];
  const cases = [
    { name: 'with-transcript', transcripts: { 'tape-words': transcript }, expected: (content) => content.includes('lanterns') },
    { name: 'without-transcript', transcripts: {}, expected: (content) => content === 'Could not load transcript: Transcript is missing from this presentation.' },
  ];
  for (const { name, transcripts, expected } of cases) {
    const { tab, errors, outside } = await openPage(fill(graph, transcripts), name);
    try {
      const content = () => tab.evaluate(() => document.querySelector('#preview-content .transcript-content')?.textContent.trim() ?? '');
      await waitFor(async () => expected(await content()), `${name}: the transcript panel (${await content()})`);
      assert.equal(await tab.evaluate(() => document.querySelector('#preview-content audio')?.getAttribute('src')), 'assets/audio/nell-ardine-1958.mp3');
      assert.deepEqual(errors, [], name);
      assert.deepEqual(outside, [], name);
    } finally {
      await tab.close();
    }
  }
});
