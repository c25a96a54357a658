// The preview overlay and the attachment viewer in the real studio page (Chromium through the
// test host, over the built-in example): a node's hub and cards, the pager by click and by
// resting the pointer, each kind of file in its viewer (image, PDF, video with its poster frame,
// a recording whose transcript follows playback word by word), keys and closing, and the hub's
// "Edit details ↗" action; and, in an engine test page, the viewer in a presentation (without
// modality over an inert graph, starting playback, following the plan) and its failure texts.
// With VG_SHOTS set to a folder, screenshots of the overlay and of the
// audio viewer are written there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, rm } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildTestPage, launchBrowser, newPage, paths, skip, startHost, temporaryFolder, waitFor } from './harness.mjs';
import { attachableMedia } from './example.mjs';

const here = dirname(fileURLToPath(import.meta.url));

let host;
let browser;
let tab;
let folder;
let media;
const problems = [];
const shots = process.env.VG_SHOTS;

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1440, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  folder = await temporaryFolder('preview-viewer');
  media = await attachableMedia(paths.example, folder);
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const select = async (id) => {
  await tab.click(`#entity-list [data-select-node="${id}"]`);
  await tab.waitForSelector('#graph-preview:not([hidden]) #preview-hub h2');
};
const text = (selector) => tab.textContent(selector);
const dialogOpen = () => tab.evaluate(() => document.getElementById('preview-dialog').open);
const pagination = () => text('#preview-hub .preview-pagination');
const shoot = async (name) => {
  if (shots) await tab.screenshot({ path: join(shots, `${name}.png`) });
};

async function closeViewer() {
  await tab.keyboard.press('Escape');
  await waitFor(async () => !(await dialogOpen()), 'the viewer to close');
}

test('a node with two files shows its hub, its card and pager, and opens each image in the viewer', { skip, timeout: 60_000 }, async () => {
  await select('point-light');
  assert.equal(await text('#preview-hub .eyebrow'), 'NODE · 2 FILES');
  assert.equal(await text('#preview-hub h2'), 'Orlanmere Point Light');
  assert.equal(await text('#preview-hub .preview-subtitle'), 'Place');
  assert.equal(await pagination(), '1 of 2');
  assert.equal(await tab.evaluate(() => document.activeElement.textContent), 'Edit details ↗');
  const strip = await tab.$$eval('#preview-cards > *', (elements) => elements.map((element) => [element.className, element.dataset.index, element.dataset.step ?? null]));
  assert.deepEqual(strip, [['preview-card preview-image', '0', null], ['preview-pager preview-image', '1', '1']]);
  const shapes = await tab.$$eval('#graph-preview .preview-connectors > *', (elements) => elements.map((element) => [element.localName, element.getAttribute('class'), /^M [-\d.]+ [-\d.]+ Q /.test(element.getAttribute('d') ?? 'M 0 0 Q ')]));
  assert.deepEqual(shapes, [['path', 'preview-stem', true], ['path', null, true], ['circle', null, true]]);
  // The overlay stays clear of the host's edges and the card shows its picture.
  const boxes = await tab.evaluate(() => {
    const host = document.getElementById('graph-host').getBoundingClientRect();
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const card = box('#preview-cards .preview-card');
    return { hostRight: host.right, hostBottom: host.bottom, cardRight: card.right, cardBottom: card.bottom, image: document.querySelector('#preview-cards .preview-card img').naturalWidth };
  });
  assert.ok(boxes.cardRight <= boxes.hostRight && boxes.cardBottom <= boxes.hostBottom, JSON.stringify(boxes));
  assert.ok(boxes.image > 0, 'the card image decoded');
  await shoot('preview-overlay');

  await tab.click('#preview-cards .preview-card');
  await tab.waitForSelector('#preview-dialog[open] img.viewer-image');
  await waitFor(() => tab.evaluate(() => document.querySelector('img.viewer-image').naturalWidth > 0), 'the image to show');
  assert.equal(await text('#preview-content .viewer-heading .eyebrow'), 'Orlanmere Point Light / IMAGE');
  assert.equal(await text('#preview-content .viewer-heading h2'), 'orlanmere-harbour-chart.jpg');
  assert.equal(await text('#preview-content .viewer-position'), '1 of 2');
  assert.equal(await tab.$('#preview-content a'), null, 'the studio does not open files outside');

  await tab.keyboard.press('ArrowRight');
  await waitFor(async () => (await text('#preview-content .viewer-heading h2')) === 'point-light-flash.gif', 'the second image');
  assert.equal(await tab.getAttribute('#preview-content [data-step="1"]', 'disabled'), '');
  await tab.keyboard.press('ArrowRight');
  assert.equal(await text('#preview-content .viewer-position'), '2 of 2', 'nothing after the last file');

  // Escape goes back to the overlay on the page of the file last viewed, its card focused.
  await closeViewer();
  assert.equal(await pagination(), '2 of 2');
  assert.equal(await tab.evaluate(() => document.activeElement.closest('.preview-card')?.dataset.index), '1');
  assert.equal(await tab.$eval('#graph-preview', (element) => element.hidden), false);
  assert.equal(await tab.$('#preview-cards .preview-pager[data-step="1"]'), null);

  // The previous pager turns back by a click, the next one by resting the pointer on it.
  await tab.click('#preview-cards .preview-pager[data-step="-1"]');
  await waitFor(async () => (await pagination()) === '1 of 2', 'the click turn');
  const pager = await tab.locator('#preview-cards .preview-pager[data-step="1"]').boundingBox();
  await tab.mouse.move(pager.x + pager.width / 2, pager.y + pager.height / 2, { steps: 3 });
  await waitFor(async () => (await pagination()) === '2 of 2', 'the dwell turn', 5_000);
  await tab.mouse.move(5, 5);

  // Escape without the viewer clears the selection and hides the overlay.
  await tab.keyboard.press('Escape');
  await waitFor(() => tab.$eval('#graph-preview', (element) => element.hidden), 'the overlay to hide');
  assert.deepEqual(problems, []);
});

test('pointer moves away from the pagers never hit-test the whole page', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate(() => {
    const original = document.elementFromPoint.bind(document);
    globalThis.hitTests = 0;
    document.elementFromPoint = (x, y) => {
      globalThis.hitTests += 1;
      return original(x, y);
    };
  });
  const hitTests = () => tab.evaluate(() => globalThis.hitTests);
  const sweep = async () => {
    for (let step = 0; step < 12; step += 1) await tab.mouse.move(420 + step * 25, 160 + step * 20);
  };
  try {
    await sweep();
    assert.equal(await hitTests(), 0, 'nothing selected');
    await select('point-light');
    await tab.mouse.move(5, 5);
    await sweep();
    assert.equal(await hitTests(), 0, 'a pager shown elsewhere');
    const pager = await tab.locator('#preview-cards .preview-pager[data-step="1"]').boundingBox();
    await tab.mouse.move(pager.x + pager.width / 2, pager.y + pager.height / 2, { steps: 3 });
    await waitFor(async () => (await pagination()) === '2 of 2', 'the dwell turn', 5_000);
    assert.ok((await hitTests()) > 0);
  } finally {
    await tab.mouse.move(5, 5);
    await tab.keyboard.press('Escape');
    await waitFor(() => tab.$eval('#graph-preview', (element) => element.hidden), 'the overlay to hide');
    await tab.evaluate(() => {
      delete document.elementFromPoint;
    });
  }
  assert.deepEqual(problems, []);
});

test('a PDF shows in its frame with the full-screen toggle', { skip, timeout: 60_000 }, async () => {
  await select('lamp-ledger');
  assert.match(await text('#preview-cards .preview-card small'), /^PDF · Typed transcription/);
  const answered = tab.waitForResponse((response) => response.url().includes('/graph-asset/') && response.request().resourceType() !== 'image');
  await tab.click('#preview-cards .preview-card');
  await tab.waitForSelector('#preview-dialog[open] iframe.viewer-pdf');
  const response = await answered;
  assert.equal(response.status(), 200);
  assert.equal(response.headers()['content-type'], 'application/pdf');
  assert.equal(await tab.getAttribute('iframe.viewer-pdf', 'title'), 'lamp-room-ledger-1893.pdf');
  const frame = await (await tab.$('iframe.viewer-pdf')).contentFrame();
  assert.equal(frame.url(), response.url());

  const button = '#preview-content [data-pdf-fullscreen]';
  assert.equal(await text(button), 'Full screen');
  await tab.click(button);
  const state = await waitFor(() => tab.evaluate((selector) => {
    const toggle = document.querySelector(selector);
    if (toggle.disabled) return null;
    const status = document.querySelector('.viewer-pdf-status');
    return { text: toggle.textContent, pressed: toggle.getAttribute('aria-pressed'), full: document.fullscreenElement?.className ?? null, status: status.hidden ? '' : status.textContent };
  }, button), 'the toggle to settle');
  if (state.full) assert.deepEqual(state, { text: 'Exit full screen', pressed: 'true', full: 'viewer-pdf-shell', status: '' });
  else assert.deepEqual(state, { text: 'Full screen', pressed: 'false', full: null, status: 'Full screen is unavailable. You can still read the PDF here.' });
  if (state.full) {
    await tab.click(button);
    await waitFor(async () => (await text(button)) === 'Full screen', 'full screen to end');
  }
  // A click on the backdrop beside the dialog closes it.
  await tab.mouse.click(8, 450);
  await waitFor(async () => !(await dialogOpen()), 'the viewer to close');
  assert.equal(await tab.evaluate(() => document.fullscreenElement), null);
  assert.equal(await tab.$eval('#graph-preview', (element) => element.hidden), false);
  assert.deepEqual(problems, []);
});

test('a video card shows its poster frame, and the video plays and seeks in the viewer', { skip, timeout: 60_000 }, async () => {
  await select('society-film');
  await tab.waitForSelector('#preview-cards .preview-card canvas', { timeout: 15_000 });
  const card = await tab.$eval('#preview-cards .preview-card', (element) => ({
    icon: element.querySelector('.preview-file-icon') !== null,
    play: !element.querySelector('.preview-play').hidden,
    width: element.querySelector('canvas').width,
    height: element.querySelector('canvas').height,
  }));
  assert.equal(card.icon, false);
  assert.equal(card.play, true);
  assert.ok(card.width > 0 && card.width <= 480 && card.height <= 480, JSON.stringify(card));

  await tab.click('#preview-cards .preview-card');
  await tab.waitForSelector('#preview-dialog[open] video.viewer-video');
  await tab.evaluate(() => document.querySelector('video.viewer-video').play());
  await waitFor(() => tab.evaluate(() => document.querySelector('video.viewer-video').currentTime > 0.3), 'the video to play', 15_000);
  await tab.evaluate(() => {
    const video = document.querySelector('video.viewer-video');
    video.pause();
    video.currentTime = 4;
  });
  await waitFor(() => tab.evaluate(() => {
    const video = document.querySelector('video.viewer-video');
    return !video.seeking && Math.abs(video.currentTime - 4) < 0.1 && video.readyState >= 2;
  }), 'the seek', 15_000);
  assert.equal(await tab.$('#preview-content .viewer-file'), null, 'the browser could show the video');

  // Closing pauses and forgets it.
  await tab.click('#preview-content [data-action="close-viewer"]');
  await waitFor(async () => !(await dialogOpen()), 'the viewer to close');
  assert.equal(await tab.$('#preview-content video'), null);
  assert.deepEqual(problems, []);
});

// Whether an element taken out of the page still holds its file: a frame its document, a picture
// its source (an animated one goes on decoding), a video or recording its player.
const stillHolds = (element) => {
  if (element.localName === 'iframe') return element.isConnected || element.getAttribute('src') !== 'about:blank';
  if (element.localName === 'img') return element.hasAttribute('src');
  return element.hasAttribute('src') || [HTMLMediaElement.NETWORK_IDLE, HTMLMediaElement.NETWORK_LOADING].includes(element.networkState);
};

test('what a closed viewer, a deselected card and closed details showed lets go of its file at once', { skip, timeout: 90_000 }, async () => {
  const cases = [
    { node: 'lamp-ledger', shown: '#preview-dialog[open] iframe.viewer-pdf' },
    { node: 'point-light', shown: '#preview-dialog[open] img.viewer-image' },
    { node: 'society-film', shown: '#preview-dialog[open] video.viewer-video' },
  ];
  for (const { node, shown } of cases) {
    await select(node);
    await tab.click('#preview-cards .preview-card');
    await tab.waitForSelector(shown);
    await tab.evaluate((selector) => (window.heldByTest = document.querySelector(selector)), shown);
    await closeViewer();
    assert.equal(await tab.evaluate(stillHolds.toString().replace(/^/, '(') + ')(window.heldByTest)'), false, `${node}: ${shown}`);
  }

  // The card's picture goes with the selection; the details' pictures with the details.
  await select('point-light');
  await tab.evaluate(() => (window.heldByTest = document.querySelector('#preview-cards img')));
  await tab.click('#entity-list [data-select-node="talvo-renn"]');
  await tab.waitForSelector('#graph-preview:not([hidden]) #preview-hub h2');
  assert.equal(await tab.evaluate(stillHolds.toString().replace(/^/, '(') + ')(window.heldByTest)'), false, 'the card picture');
  await tab.click('#preview-hub [data-action="open-details"]');
  await tab.waitForSelector('#detail-dialog[open] #detail-support img', { state: 'attached' });
  await tab.evaluate(() => (window.heldByTest = document.querySelector('#detail-support img')));
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await tab.waitForSelector('#detail-dialog', { state: 'hidden' });
  assert.equal(await tab.evaluate(stillHolds.toString().replace(/^/, '(') + ')(window.heldByTest)'), false, 'the details picture');
  assert.deepEqual(problems, []);
});

test('"Edit details ↗" opens the details, and a recording attached there with its transcript follows playback', { skip, timeout: 90_000 }, async () => {
  await select('oral-history');
  await tab.click('#preview-hub [data-action="open-details"]');
  await tab.waitForSelector('#detail-dialog[open] #detail-form');
  await host.request('POST', '/test/dialog', { files: [media.files.transcript, media.files.mp3] });
  await tab.click('#detail-support [data-action="add-audio-transcript"]');
  await waitFor(async () => (await tab.$$('#detail-support .attachment-card')).length === 3, 'the new recording');
  await tab.click('#detail-dialog [data-action="close-detail"]');
  await tab.waitForSelector('#detail-dialog', { state: 'hidden' });
  await waitFor(async () => (await text('#preview-hub .eyebrow')) === 'NODE · 3 FILES', 'the overlay to count three files');
  assert.match(await text('#preview-cards .preview-card small'), /^AUDIO · /);

  await tab.click('#preview-cards .preview-card');
  await tab.waitForSelector('#preview-dialog[open] .audio-player audio');
  await tab.click('#preview-content [data-step="1"]');
  await tab.click('#preview-content [data-step="1"]');
  await waitFor(async () => (await text('#preview-content .viewer-position')) === '3 of 3', 'the new recording in the viewer');
  await tab.click('#preview-content .audio-transcript summary');
  await tab.waitForSelector('#preview-content .transcript-word');
  const words = await tab.$$eval('#preview-content .transcript-word', (buttons) => buttons.map((button) => button.textContent));
  assert.deepEqual(words, ['The', 'lanterns', 'were', 'on', 'the', 'cliff', 'path']);
  assert.equal(await text('#preview-content .transcript-status'), 'Current word');

  // While it plays, the highlight moves from word to word.
  const seen = new Set();
  await tab.evaluate(() => document.querySelector('#preview-content audio').play());
  await waitFor(async () => {
    const current = await tab.evaluate(() => document.querySelector('#preview-content .transcript-word.is-current')?.dataset.wordIndex);
    if (current !== undefined) seen.add(current);
    return seen.size >= 3;
  }, 'three words highlighted in turn', 20_000);
  await shoot('audio-viewer');
  await tab.evaluate(() => document.querySelector('#preview-content audio').pause());

  // A click on a word seeks to it.
  await tab.click('#preview-content .transcript-word[data-word-index="5"]');
  await waitFor(() => tab.evaluate(() => {
    const audio = document.querySelector('#preview-content audio');
    return Math.abs(audio.currentTime - 2) < 0.05 && document.querySelector('.transcript-word.is-current')?.dataset.wordIndex === '5';
  }), 'the seek to "cliff"');

  await closeViewer();
  assert.equal(await tab.$('#preview-content .audio-player'), null);
  assert.deepEqual(problems, []);
});

// A node with a recording (and its transcript), a picture whose file is missing, a file that is
// not an image although labelled as one, and a document without a built-in preview.
function presentationGraph() {
  const attachment = (id, path, mime, extra = {}) => ({ id, path, name: `${id}.file`, mime, description: '', source: '', ...extra });
  return {
    schemaVersion: 1,
    graph: { id: 'p', title: 'Presented' },
    nodeTypes: [{ id: 'record', label: 'Record', color: '#d0a85c', shape: 'square' }],
    edgeTypes: [],
    nodes: [
      { id: 'tape', typeId: 'record', label: 'Tape', notes: '', properties: {}, attachmentIds: ['voice', 'gone', 'fake', 'sketch', 'silent'] },
      { id: 'other', typeId: 'record', label: 'Other', notes: '', properties: {}, attachmentIds: [] },
    ],
    edges: [],
    attachments: [
      attachment('voice', 'assets/audio/nell-ardine-1958.mp3', 'audio/mpeg', { transcriptId: 'words' }),
      attachment('words', 'assets/audio/words.json', 'application/json'),
      attachment('gone', 'missing/portrait.jpg', 'image/jpeg'),
      attachment('fake', 'assets/audio/pim-renn-1958.mp3', 'image/jpeg'),
      attachment('sketch', 'assets/images/talvo-renn-portrait.jpg', 'image/svg+xml'),
      attachment('silent', 'assets/audio/pim-renn-1958.mp3', 'audio/mpeg', { transcriptId: 'unknown' }),
      attachment('unknown', 'assets/audio/unknown.json', 'application/json'),
    ],
    layout: { mode: '2d', positions2d: [{ id: 'tape', x: 0, y: 0 }, { id: 'other', x: 160, y: 80 }], positions3d: [] },
  };
}

test('in a presentation the viewer opens over an inert graph, starts playback, follows the plan, and says what it cannot show', { skip, timeout: 90_000 }, async () => {
  const assets = await buildTestPage(join(here, 'preview-page.mjs'), 'preview-page');
  // The host serves no file through a link that leaves its folder: the page's files are copied.
  await rm(join(assets, 'builtin'));
  for (const file of ['audio/nell-ardine-1958.mp3', 'audio/pim-renn-1958.mp3', 'images/talvo-renn-portrait.jpg']) {
    await mkdir(join(assets, 'builtin', 'assets', dirname(file)), { recursive: true });
    await copyFile(join(paths.example, 'assets', file), join(assets, 'builtin', 'assets', file));
  }
  const pageHost = await startHost({ assets });
  const page = await newPage(browser);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  try {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(pageHost.url('/'));
    const transcript = await readFile(media.files.transcript, 'utf8');
    await page.evaluate(({ graph, text }) => {
      previewTest.transcripts.set('words', text);
      previewTest.load(graph);
      previewTest.view.state.presentationMode = true;
      previewTest.view.setSelection('node', 'tape');
    }, { graph: presentationGraph(), text: transcript });
    await page.waitForSelector('#graph-preview:not([hidden]) .preview-card');
    assert.equal(await page.$('#preview-hub [data-action="open-details"]'), null, 'no editing while presenting');
    assert.match(await page.textContent('#preview-cards .preview-card small'), /^AUDIO · Play audio · transcript$/);

    const viewer = () => page.evaluate(() => {
      const dialog = document.getElementById('preview-dialog');
      const body = document.querySelector('#preview-content .viewer-body');
      return {
        open: dialog.open,
        modal: dialog.matches(':modal'),
        inert: document.getElementById('graph-host').inert,
        text: body?.textContent ?? null,
        link: document.querySelector('#preview-content a') !== null,
        leave: document.querySelector('#preview-content .viewer-heading button')?.textContent ?? null,
        footer: document.querySelector('#preview-content .viewer-footer') !== null,
      };
    });
    const open = async (index, followsPlan = false) => {
      await page.evaluate(([at, plan]) => previewTest.view.openPreviewViewer(at, plan), [index, followsPlan]);
      return viewer();
    };

    // The recording starts by itself and its transcript loads; Escape leaves the viewer.
    assert.deepEqual({ ...(await open(0)), text: null }, { open: true, modal: false, inert: true, text: null, link: false, leave: '×', footer: true });
    await waitFor(() => page.evaluate(() => {
      const audio = document.querySelector('#preview-content audio');
      return audio && !audio.paused && audio.currentTime > 0;
    }), 'the recording to play by itself', 15_000);
    await page.waitForSelector('#preview-content .transcript-word', { state: 'attached' });
    await page.keyboard.press('Escape');
    assert.deepEqual(await viewer(), { open: false, modal: false, inert: false, text: null, link: false, leave: null, footer: false });
    assert.equal(await page.evaluate(() => document.activeElement.closest('.preview-card')?.dataset.index), '0');

    // Failure texts: a missing file, a file the browser cannot decode, a document.
    assert.match((await open(1)).text, /This file is missing from the graph folder\./);
    await page.keyboard.press('ArrowRight');
    await waitFor(async () => (await viewer()).text === 'This browser could not preview the file.', 'the failed picture');
    const sketch = await open(3);
    assert.match(sketch.text, /A preview is not available for this file\./);
    assert.equal(sketch.link, false);
    await open(4);
    await waitFor(() => page.evaluate(() => document.querySelector('#preview-content .transcript-content')?.textContent === 'Could not load transcript: No such transcript here.'), 'the transcript failure');
    assert.equal(await page.$eval('#preview-content .transcript-content', (element) => element.classList.contains('missing')), true);

    // A plan step's viewer: "Back to graph" instead of closing, no pager, Escape and arrows do nothing.
    await page.evaluate(() => previewTest.view.closePreviewViewer());
    await page.evaluate(() => {
      previewTest.view.state.navigationActive = true;
    });
    const planned = await open(0, true);
    assert.deepEqual({ ...planned, text: null }, { open: true, modal: false, inert: true, text: null, link: false, leave: 'Back to graph', footer: false });
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Escape');
    assert.equal((await viewer()).open, true);
    assert.equal(await page.evaluate(() => previewTest.view.state.viewerIndex), 0);

    // Selecting another item ends the viewer and its playback.
    await page.evaluate(() => previewTest.view.setSelection('node', 'other'));
    assert.deepEqual(await viewer(), { open: false, modal: false, inert: false, text: null, link: false, leave: null, footer: false });
    assert.equal(await page.textContent('#preview-hub .preview-empty'), 'No files attached');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await pageHost.stop();
    await rm(assets, { recursive: true, force: true });
  }
});
