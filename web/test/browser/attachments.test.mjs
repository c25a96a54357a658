// Stored attachments in a browser: videos saved into the library play from their graph-asset URLs
// and seek by byte ranges of the real attachment answers, and a picked image loads.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, newPage, paths, skip, startHost, temporaryFolder } from './harness.mjs';
import { documentAttachment, exampleAttachments, firstOfType, graphWith } from './example.mjs';
import { mp4WithGap } from './mp4-gap.mjs';

const answerLimit = 1024 * 1024;
const page = `<!doctype html>
<html><head><meta charset="utf-8"><title>Attachment check</title></head>
<body><video id="video" muted playsinline preload="auto"></video><img id="image" alt=""></body></html>`;

let assets;
let host;
let browser;

before(async () => {
  if (skip) return;
  assets = await temporaryFolder('assets');
  await writeFile(join(assets, 'media.html'), page);
  host = await startHost({ assets });
  browser = await launchBrowser({ home: host.home });
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (assets) await rm(assets, { recursive: true, force: true });
});

// Saves a graph with the example's film (first save: a built-in reference), then attaches the
// example's JPEG and a copy of the film with a 2 MiB gap in its media data through the file dialog
// and saves again. Answers the session and the stored records by attachment id.
async function saveMediaGraph() {
  const attachments = await exampleAttachments(paths.example);
  const film = firstOfType(attachments, 'video/mp4');
  const jpeg = firstOfType(attachments, 'image/jpeg');
  const video = documentAttachment(film, 'video');
  const gapFile = join(assets, 'film-with-gap.mp4');
  await writeFile(gapFile, mp4WithGap(await readFile(film.file), 2 * answerLimit));

  const first = await host.request('POST', '/invoke/save_project', {
    graph: graphWith('graph-browser-media', 'Media check', [video]),
    session: null,
    revision: null,
    references: { video: `builtin:${video.path}` },
  });
  assert.equal(first.status, 200, JSON.stringify(first.value));
  const { session } = first.value;

  assert.equal((await host.request('POST', '/test/dialog', { files: [jpeg.file, gapFile] })).status, 204);
  const picked = await host.request('POST', '/invoke/pick_attachments', { session });
  assert.equal(picked.status, 200, JSON.stringify(picked.value));
  assert.deepEqual(picked.value.map((asset) => [asset.name, asset.mime, asset.path]), [
    [jpeg.file.split('/').pop(), 'image/jpeg', ''],
    ['film-with-gap.mp4', 'video/mp4', ''],
  ]);
  const dialogs = (await host.request('GET', '/test/dialogs')).value;
  assert.deepEqual(dialogs, [{ kind: 'files', title: 'Attach files to this graph', message: '', buttons: [] }]);

  const photo = { ...documentAttachment(jpeg, 'photo'), name: picked.value[0].name };
  const gapped = { ...video, id: 'gapped', path: 'assets/video/film-with-gap.mp4', name: 'film-with-gap.mp4' };
  const second = await host.request('POST', '/invoke/save_project', {
    graph: graphWith('graph-browser-media', 'Media check', [video, photo, gapped]),
    session,
    revision: first.value.revision,
    references: { video: first.value.assets[0].token, photo: picked.value[0].token, gapped: picked.value[1].token },
  });
  assert.equal(second.status, 200, JSON.stringify(second.value));
  assert.equal(second.value.revision, first.value.revision + 1);
  const [storedVideo, storedPhoto, storedGapped] = second.value.assets;
  return { session, storedVideo, storedPhoto, storedGapped };
}

// Plays `url` in the page's video element: waits for its metadata, seeks to the middle, plays on
// for a quarter second. Answers what the page saw and every answer the video's requests got.
async function playAndSeek(tab, url) {
  const answers = [];
  const onResponse = (response) => {
    if (response.url() !== url) return;
    answers.push(
      response
        .request()
        .allHeaders()
        .then((headers) => ({ status: response.status(), range: headers.range, contentRange: response.headers()['content-range'] })),
    );
  };
  tab.on('response', onResponse);
  const seen = await tab.evaluate(async (url) => {
    const video = document.getElementById('video');
    const events = [];
    const record = (event) => events.push(event.type);
    for (const name of ['loadedmetadata', 'seeking', 'seeked', 'playing']) video.addEventListener(name, record);
    const next = (name, ms) =>
      new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${name} in ${ms} ms after ${events.join(', ')}`)), ms);
        video.addEventListener(name, () => (clearTimeout(timer), resolve()), { once: true });
        video.addEventListener('error', () => (clearTimeout(timer), reject(new Error(`video error ${video.error?.code}: ${video.error?.message}`))), { once: true });
      });

    const metadata = next('loadedmetadata', 20_000);
    video.src = url;
    await metadata;
    const middle = video.duration / 2;
    const seeked = next('seeked', 20_000);
    video.currentTime = middle;
    await seeked;
    const afterSeek = video.currentTime;
    await video.play();
    const started = performance.now();
    while (video.currentTime < afterSeek + 0.25) {
      if (performance.now() - started > 15_000) throw new Error(`playback stuck at ${video.currentTime}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    video.pause();
    for (const name of ['loadedmetadata', 'seeking', 'seeked', 'playing']) video.removeEventListener(name, record);
    return { duration: video.duration, middle, afterSeek, playedTo: video.currentTime, events };
  }, url);
  tab.off('response', onResponse);
  return { seen, answers: await Promise.all(answers) };
}

function checkPlayback({ seen, answers }, size) {
  assert.ok(seen.duration > 0, 'the video has a duration');
  assert.ok(Math.abs(seen.afterSeek - seen.middle) < 0.5, `seeked to ${seen.afterSeek}, asked ${seen.middle}`);
  assert.ok(seen.playedTo > seen.afterSeek, 'playback went on after the seek');
  assert.ok(seen.events.includes('seeked') && seen.events.includes('playing'), seen.events.join(', '));
  // Every request of the video was a byte-range request, answered 206 with at most one answer's worth.
  assert.ok(answers.length >= 1, 'the video was fetched');
  for (const answer of answers) {
    assert.match(answer.range ?? '', /^bytes=\d*-\d*$/, JSON.stringify(answer));
    assert.equal(answer.status, 206, JSON.stringify(answer));
    const [, start, end] = new RegExp(`^bytes (\\d+)-(\\d+)/${size}$`).exec(answer.contentRange) ?? [];
    assert.ok(start !== undefined && Number(end) - Number(start) < answerLimit, JSON.stringify(answer));
  }
  return answers.map((answer) => Number(/^bytes (\d+)-/.exec(answer.contentRange)[1]));
}

test('stored videos play and seek by byte ranges and a stored image loads', { skip, timeout: 120_000 }, async () => {
  const { session, storedVideo, storedPhoto, storedGapped } = await saveMediaGraph();
  const assetURL = (record) => host.url(`/graph-asset/${session}/${record.token}`);
  const tab = await newPage(browser);
  await tab.goto(host.url('/media.html'));

  checkPlayback(await playAndSeek(tab, assetURL(storedVideo)), storedVideo.size);
  // The gapped copy's media data lies partly beyond the first answer: playing on from the middle
  // took a range request that starts past it.
  const starts = checkPlayback(await playAndSeek(tab, assetURL(storedGapped)), storedGapped.size);
  assert.ok(starts.some((start) => start >= answerLimit), `range starts ${starts.join(', ')}`);

  const naturalWidth = await tab.evaluate(async (url) => {
    const image = document.getElementById('image');
    image.src = url;
    await image.decode();
    return image.naturalWidth;
  }, assetURL(storedPhoto));
  assert.ok(naturalWidth > 0, 'the image decoded');
  await tab.close();
});
