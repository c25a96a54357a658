// The preview overlay's and the attachment viewer's pure pieces: the overlay layout and its
// connector curves, card, hub and viewer markup, and the poster-frame rules and cache.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { previewLayout } from '../shared/view/preview-layout.js';
import { connectorPaths, curvePath, nearestPoint } from '../shared/view/connectors.js';
import { actionText, hubMarkup, previewCardMarkup, previewSymbol } from '../shared/view/preview-markup.js';
import { framesPdf, viewerMarkup } from '../shared/view/viewer-markup.js';
import { frameReady, posterSize, posterTime } from '../shared/media/poster-frame.js';
import { createPosterCache } from '../shared/media/poster-cache.js';

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.05, `${what}: ${actual} is not about ${expected}`);

test('a 1200 x 800 host with three attachments shows hub and strip side by side, the next pager reserved', () => {
  const layout = previewLayout(1200, 800, 3, 0, false);
  assert.equal(layout.sideBySide, true);
  assert.deepEqual([layout.page, layout.pages, layout.start, layout.capacity], [0, 3, 0, 1]);
  assert.deepEqual(layout.header, { x: 20, y: 20, width: 320, height: 100 });
  assert.equal(layout.cards.length, 1);
  const [card] = layout.cards;
  near(card.width, 223.6, 'card width');
  assert.equal(card.height, 260);
  near(card.x, 810.2, 'card x');
  assert.equal(card.y, 520);
  assert.equal(card.angle, 0);
  assert.equal(layout.previous, null);
  near(layout.next.x, 1045.8, 'next pager x');
  near(layout.next.width, 134.2, 'pager width');
  assert.equal(layout.next.y, 520);
});

test('the card keeps its place on every page; pagers appear only where there is a page', () => {
  const pages = [0, 1, 2].map((page) => previewLayout(1200, 800, 3, page, false));
  for (const layout of pages) near(layout.cards[0].x, 810.2, `card on page ${layout.page}`);
  assert.deepEqual(pages.map((layout) => [layout.previous !== null, layout.next !== null]), [[false, true], [true, true], [true, false]]);
  near(pages[2].previous.x, 664, 'previous pager x');
  // Pages outside the range are limited to it.
  assert.equal(previewLayout(1200, 800, 3, 9, false).page, 2);
  assert.equal(previewLayout(1200, 800, 3, -4, false).page, 0);
});

test('layouts of the edge cases: no files, one file, narrow and low hosts, notes', () => {
  const empty = previewLayout(1200, 800, 0, 0, true);
  assert.deepEqual([empty.pages, empty.cards.length, empty.previous, empty.next], [1, 0, null, null]);
  assert.equal(empty.header.height, 220, 'notes make the hub up to 220 high');

  const one = previewLayout(1200, 800, 1, 0, false);
  assert.equal(one.cards.length, 1);
  assert.deepEqual([one.previous, one.next], [null, null]);
  assert.equal(one.cards[0].width, 248);
  assert.equal(one.cards[0].x, 1200 - 20 - 248, 'no reserved pager space');

  // 500 x 340: margin 12, gap 12, stacked: room across 476, down 170 - 12 - 40 = 118.
  const small = previewLayout(500, 340, 2, 0, true);
  assert.equal(small.sideBySide, false);
  assert.deepEqual(small.header, { x: 12, y: 12, width: 344, height: 118 });
  near(small.cards[0].width, (476 - 24) / 2.2, 'card width');
  assert.equal(small.cards[0].y, 340 - 12 - 118);
  near(small.next.x + small.next.width, 500 - 12, 'the strip ends at the margin');

  // 700 x 600: gap 20 when stacked and at least 600 wide.
  const middle = previewLayout(700, 600, 2, 0, false);
  assert.equal(middle.header.x, 20);
  near(middle.next.x - (middle.cards[0].x + middle.cards[0].width), 20, 'gap');
});

test('connector curves bend sideways from the midpoint by a fifth of their length, at most 96', () => {
  assert.equal(curvePath({ x: 0, y: 0 }, { x: 100, y: 0 }), 'M 0 0 Q 50 20 100 0');
  assert.equal(curvePath({ x: 0, y: 0 }, { x: 0, y: 1000 }), 'M 0 0 Q -96 500 0 1000');
  assert.equal(curvePath({ x: 5, y: 5 }, { x: 5, y: 5 }), 'M 5 5 Q 5 5 5 5');
  assert.deepEqual(nearestPoint({ x: 500, y: -3 }, { x: 20, y: 20, width: 320, height: 100 }), { x: 340, y: 20 });
  assert.deepEqual(nearestPoint({ x: 30, y: 40 }, { x: 20, y: 20, width: 320, height: 100 }), { x: 30, y: 40 });

  const layout = previewLayout(1200, 800, 3, 0, false);
  const paths = connectorPaths({ x: 600, y: 400 }, layout);
  assert.match(paths.stem, /^M 600 400 Q [-\d.]+ [-\d.]+ 340 120$/);
  assert.equal(paths.cards.length, 1);
  // From the hub corner nearest the card's centre to the card's nearest corner.
  assert.match(paths.cards[0], /^M 340 120 Q [-\d.]+ [-\d.]+ 810\.18\d* 520$/);
});

const entry = (kind, extra = {}) => ({ id: 'a1', name: 'File <1>.bin', kind, description: '', source: '', ...extra });

test('cards show the kind, the name and the description or the kind\'s action text', () => {
  assert.deepEqual(['image', 'video', 'audio', 'pdf', 'document'].map(previewSymbol), ['▧', '▶', '♫', 'PDF', 'DOC']);
  assert.deepEqual(['image', 'video', 'audio', 'pdf', 'document'].map((kind) => actionText(kind)), ['View image', 'Play video', 'Play audio', 'View document', 'Open file']);
  assert.equal(actionText('audio', true), 'Play audio · transcript');

  const card = previewCardMarkup(entry('pdf'), 2, 0, { url: 'http://x/a?b="c"' });
  assert.match(card, /^<button type="button" class="preview-card preview-pdf" data-action="view-preview" data-index="2" aria-label="File &lt;1&gt;\.bin · Open attachment"/);
  assert.match(card, /<span class="preview-tile preview-face" aria-hidden="true"><span class="preview-file-icon" aria-hidden="true">PDF<\/span><strong dir="auto">File &lt;1&gt;\.bin<\/strong><small><span class="preview-kind">PDF<\/span> · View document<\/small>/);

  const image = previewCardMarkup(entry('image', { description: 'A <b>chart</b>' }), 0, 0, { url: 'u"x' });
  assert.match(image, /<img src="u&quot;x" alt="" loading="eager">/);
  assert.match(image, /aria-label="File &lt;1&gt;\.bin · A &lt;b&gt;chart&lt;\/b&gt;"/);

  const pager = previewCardMarkup(entry('video'), 3, 1, { url: 'v' });
  assert.match(pager, /class="preview-pager preview-video" data-action="preview-page" data-step="1" data-index="3" aria-label="Next attachment · File &lt;1&gt;\.bin"/);
  assert.match(pager, /class="preview-tile preview-face preview-pager-face"/);
  assert.match(pager, /<span class="preview-play" hidden>▶<\/span>/);
  assert.match(previewCardMarkup(entry('image'), 0, -1, {}), /aria-label="Previous attachment · File/);

  const missing = previewCardMarkup(entry('document'), 0, 0, { url: null });
  assert.match(missing, /<small class="missing"><span class="preview-kind">FILE<\/span> · File missing<\/small>/);
  assert.doesNotMatch(missing, /<img/);
});

test('the hub names the item, counts its files and shows the page or that none is attached', () => {
  const hub = hubMarkup({ kind: 'edge', count: 1, title: 'knows', subtitle: 'A → B', notes: 'a <note>', actions: '<button data-action="open-details">Edit details ↗</button>' });
  assert.match(hub, /<p class="eyebrow">RELATIONSHIP · 1 FILE<\/p><h2 dir="auto" title="knows">knows<\/h2><p class="preview-subtitle" dir="auto" title="A → B">A → B<\/p>/);
  assert.match(hub, /<button type="button" class="preview-close" data-action="close-preview" aria-label="Close previews">×<\/button>/);
  assert.match(hub, /<div class="preview-notes" dir="auto" tabindex="0" role="region" aria-label="Notes">a &lt;note&gt;<\/div>/);
  assert.match(hub, /Edit details ↗<\/button><span class="preview-pagination" aria-live="polite">1 of 1<\/span><\/div>$/);

  const bare = hubMarkup({ kind: 'node', count: 0, title: 'N', subtitle: 'Person', notes: '' });
  assert.match(bare, /NODE · 0 FILES/);
  assert.match(bare, /<span class="preview-empty">No files attached<\/span>/);
  assert.doesNotMatch(bare, /preview-notes/);
});

test('the viewer shows each kind, says why a file cannot be shown, and pages outside a plan', () => {
  const base = { index: 0, count: 2, title: 'Point <Light>', presenting: false, followsPlan: false, allowExternalOpen: true };
  const image = viewerMarkup({ ...base, entry: entry('image', { description: 'Chart' }), url: 'u' });
  assert.match(image, /<p class="eyebrow">Point &lt;Light&gt; \/ IMAGE<\/p><h2 dir="auto">File &lt;1&gt;\.bin<\/h2><\/div><button type="button" class="preview-close" data-action="close-viewer" aria-label="Close viewer">×<\/button>/);
  assert.match(image, /<img class="viewer-image" src="u" alt="Chart">/);
  assert.match(image, /<div class="viewer-description"><p dir="auto">Chart<\/p><\/div>/);
  assert.match(image, /data-step="-1" aria-label="Previous item" disabled>‹<\/button><span class="viewer-position">1 of 2<\/span><button [^>]*data-step="1" aria-label="Next item">›/);
  assert.match(image, /<a href="u" target="_blank" rel="noopener noreferrer">Open file ↗<\/a>/);

  assert.match(viewerMarkup({ ...base, entry: entry('video'), url: 'v' }), /<video class="viewer-video" src="v" controls playsinline preload="metadata"><\/video>/);
  const pdf = viewerMarkup({ ...base, index: 1, entry: entry('pdf', { source: 'Archive' }), url: 'p' });
  assert.match(pdf, /<div class="viewer-pdf-shell"><div class="viewer-pdf-toolbar"><p class="viewer-pdf-status" role="status" hidden><\/p><button [^>]*data-pdf-fullscreen aria-pressed="false">Full screen<\/button><\/div><iframe class="viewer-pdf" src="p" title="File &lt;1&gt;\.bin"><\/iframe><\/div>/);
  assert.match(pdf, /<p>Source: Archive<\/p>/);
  assert.match(pdf, /aria-label="Next item" disabled>/);
  assert.match(viewerMarkup({ ...base, entry: entry('audio'), url: 'a', audio: '<div class="audio-player"></div>' }), /<div class="viewer-body"><div class="audio-player"><\/div><\/div>/);

  const texts = [
    [{ url: null }, 'This file is missing from the graph folder.'],
    [{ url: 'd' }, 'Open this file in its viewer using the button below.'],
    [{ url: 'd', presenting: true }, 'A preview is not available for this file.'],
    [{ url: 'd', allowExternalOpen: false }, 'A preview is not available for this file.'],
  ];
  for (const [options, text] of texts) {
    const markup = viewerMarkup({ ...base, entry: entry('document'), ...options });
    assert.ok(markup.includes(`<p>${text}</p>`), JSON.stringify(options));
    assert.equal(markup.includes('Open file ↗'), text.includes('button below'), JSON.stringify(options));
  }

  const planned = viewerMarkup({ ...base, presenting: true, followsPlan: true, entry: entry('image'), url: 'u' });
  assert.match(planned, /<button type="button" class="button button-quiet viewer-return-graph" data-action="viewer-return-graph">Back to graph<\/button>/);
  assert.doesNotMatch(planned, /close-viewer|viewer-footer|viewer-description/);
});

test('where files are typed by their names, only a path ending in .pdf is framed as a PDF; elsewhere the MIME type decides', () => {
  const base = { index: 0, count: 1, title: 'T', presenting: true, followsPlan: true, allowExternalOpen: true, url: 'assets/x' };
  const cases = [
    // path, typed by name, framed
    ['assets/report.pdf', true, true],
    ['assets/REPORT.PDF', true, true],
    ['assets/a.Pdf', true, true],
    ['assets/evil.svg', true, false],
    ['assets/evil.html', true, false],
    ['assets/evil.pdf.html', true, false],
    ['assets/evil.pdf/', true, false],
    ['assets/pdf', true, false],
    [undefined, true, false],
    ['assets/evil.svg', false, true],
    ['assets/report.pdf', false, true],
  ];
  for (const [path, filesTypedByName, framed] of cases) {
    const pdf = entry('pdf', { path });
    assert.equal(framesPdf(pdf, filesTypedByName), framed, `${path} ${filesTypedByName}`);
    const markup = viewerMarkup({ ...base, entry: pdf, filesTypedByName });
    assert.equal(markup.includes('<iframe'), framed, `${path} ${filesTypedByName}`);
    if (!framed) {
      assert.match(markup, /<div class="viewer-file"><span class="preview-file-icon" aria-hidden="true">.*<\/span><p>A preview is not available for this file\.<\/p><\/div>/);
      assert.equal(markup, viewerMarkup({ ...base, entry: entry('document', { path }), filesTypedByName }).replace('/ DOCUMENT<', '/ PDF<'));
    }
  }
  assert.equal(framesPdf(entry('document', { path: 'assets/a.pdf' }), true), false);
  // Outside a presentation a file card that is not framed points to the open link below.
  const studio = viewerMarkup({ ...base, presenting: false, followsPlan: false, entry: entry('pdf', { path: 'assets/e.svg' }), filesTypedByName: true });
  assert.match(studio, /<p>Open this file in its viewer using the button below\.<\/p>/);
  assert.doesNotMatch(studio, /<iframe/);
});

test('posters come from one second in, or half-way through a short video, at most 480 pixels', () => {
  assert.deepEqual([0.6, 5, 2, Number.NaN, Infinity, undefined].map(posterTime), [0.3, 1, 1, 0, 0, 0]);
  assert.deepEqual(posterSize(1920, 1080), { width: 480, height: 270 });
  assert.deepEqual(posterSize(320, 240), { width: 320, height: 240 });
  assert.deepEqual(posterSize(1080, 1920), { width: 270, height: 480 });
  assert.deepEqual(posterSize(2000, 1), { width: 480, height: 1 });
  const ready = { target: 0.3, seeking: false, readyState: 2, currentTime: 0.33 };
  const cases = [
    [{}, true],
    [{ target: null }, false],
    [{ seeking: true }, false],
    [{ readyState: 1 }, false],
    [{ currentTime: 0.36 }, false],
    [{ target: 0, currentTime: 0 }, true],
  ];
  for (const [change, expected] of cases) assert.equal(frameReady({ ...ready, ...change }), expected, JSON.stringify(change));
});

// A page whose video elements are driven by the test.
function fakePage() {
  const videos = [];
  class FakeVideo {
    constructor() {
      this.listeners = new Map();
      this.attributes = new Map();
      this.seeking = false;
      this.readyState = 0;
      this.currentTime = 0;
      this.videoWidth = 0;
      this.videoHeight = 0;
      this.duration = Number.NaN;
      this.loads = 0;
      videos.push(this);
    }
    addEventListener(name, listener) { this.listeners.set(name, listener); }
    removeEventListener(name) { this.listeners.delete(name); }
    set src(url) { this.attributes.set('src', url); }
    removeAttribute(name) { this.attributes.delete(name); }
    load() { this.loads += 1; }
    emit(name) { this.listeners.get(name)?.(); }
  }
  const drawn = [];
  return {
    videos,
    drawn,
    createElement(tag) {
      if (tag === 'video') return new FakeVideo();
      return { width: 0, height: 0, getContext: () => ({ drawImage: (...args) => drawn.push(args) }) };
    },
  };
}

test('a poster capture seeks to its moment, draws one scaled frame and lets the file go', async () => {
  const page = fakePage();
  const cache = createPosterCache(page);
  const promise = cache.get('film.mp4');
  const [video] = page.videos;
  assert.equal(video.attributes.get('src'), 'film.mp4');
  assert.equal(video.muted && video.playsInline && video.preload, 'auto');
  Object.assign(video, { duration: 0.6, videoWidth: 1920, videoHeight: 1080 });
  video.emit('loadedmetadata');
  assert.equal(video.currentTime, 0.3);
  video.readyState = 2;
  video.emit('seeked');
  const canvas = await promise;
  assert.deepEqual([canvas.width, canvas.height], [480, 270]);
  assert.equal(page.drawn.length, 1);
  assert.equal(video.attributes.has('src'), false, 'the source is dropped');
  assert.equal(video.loads, 1);
  assert.equal(video.listeners.size, 0);
  assert.equal(cache.get('film.mp4'), promise, 'the same URL shares its capture');
  assert.equal(page.videos.length, 1);
  cache.clear();
});

test('the poster cache keeps 24 captures, gives up on errors and after ten seconds', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const page = fakePage();
  const cache = createPosterCache(page);
  const first = cache.get('v0');
  for (let i = 1; i < 25; i += 1) cache.get(`v${i}`);
  assert.equal(await first, null, 'the 25th request pushes the oldest out');
  assert.equal(page.videos[0].listeners.size, 0);
  const again = cache.get('v0');
  assert.notEqual(again, first);
  assert.equal(page.videos.length, 26, 'asking again starts a new capture');

  const failing = cache.get('v5');
  page.videos[5].emit('error');
  assert.equal(await failing, null, 'a media error ends with nothing');

  t.mock.timers.tick(10_000);
  assert.equal(await again, null, 'no frame within ten seconds ends with nothing');
  cache.clear();
});
