// First, before the page opens, attaches or saves anything, loads the built-in example's files from
// their loopback URLs (the shell's builtinURL): the MP4 plays and seeks, the MP3 plays and is read
// whole by a fetch, an image decodes, a PDF is put in a frame. Then opens the built-in example
// through the real commands, attaches the files that the harness's file dialog answers with (an
// MP4, an MP3, an image and a PDF: the same files as the built-in ones), and loads each from its
// attachment URL on the loopback listener in the same way (the test script sees the PDF viewer
// open both PDFs). The image also loads through the graph-asset: scheme. Reports in the title as
// "RESULT <json array>".
const results = [];
function check(name, ok, detail = '') {
  results.push(`${ok ? 'ok' : 'FAIL'} ${name}${ok ? '' : `: ${detail}`}`);
  const item = document.createElement('li');
  item.textContent = results.at(-1);
  document.getElementById('results').append(item);
}

// Resolves when `test()` holds after one of `events` on `target`, or false after `ms` (generous:
// media on a loaded machine with software decoding can stall for many seconds).
function until(target, events, test, ms = 40000) {
  return new Promise((resolve) => {
    const done = (value) => {
      clearTimeout(timer);
      for (const event of events) target.removeEventListener(event, listener);
      resolve(value);
    };
    const listener = () => {
      if (test()) done(true);
    };
    const timer = setTimeout(() => done(false), ms);
    for (const event of events) target.addEventListener(event, listener);
    listener();
  });
}

function mediaState(element) {
  return `time ${element.currentTime}, ready ${element.readyState}, error ${element.error?.code} ${element.error?.message ?? ''}`;
}

// Plays `url` in `element` until it has played 0.3 s. The web process's first media pipeline now
// and then stalls after a few frames with nothing left to wait for (the same file plays when loaded
// again), so a stalled start is given one fresh load before the check fails.
async function startPlaying(element, url) {
  for (let attempt = 0; attempt < 2; attempt += 1) {
    element.src = url;
    element.play().catch(() => {});
    if (await until(element, ['timeupdate', 'playing', 'error'], () => element.currentTime > 0.3, 20000)) return true;
    if (element.error) return false;
    element.pause();
    element.removeAttribute('src');
    element.load();
  }
  return false;
}

// `which` names the file in the checks, "stored" or "built-in"; each plays in an element of its own.
const elementId = (kind, which) => (which === 'stored' ? kind : `builtin-${kind}`);

async function video(url, which) {
  const element = document.getElementById(elementId('video', which));
  const played = await startPlaying(element, url);
  check(`${which} MP4 plays from the loopback URL`, played, mediaState(element));
  if (!played) return element.pause();
  const target = Math.min(10, element.duration - 3);
  element.currentTime = target;
  const seeked = await until(element, ['seeked', 'timeupdate', 'error'], () => !element.seeking && element.currentTime >= target);
  check(`${which} MP4 seeks`, seeked, mediaState(element));
  const goesOn = await until(element, ['timeupdate', 'error'], () => element.currentTime > target + 0.5);
  check(`${which} MP4 plays on after the seek`, goesOn, mediaState(element));
  element.pause();
}

async function audio(url, which) {
  const element = document.getElementById(elementId('audio', which));
  const played = await startPlaying(element, url);
  check(`${which} MP3 plays from the loopback URL`, played, mediaState(element));
  element.pause();
}

function image(element, url) {
  return new Promise((resolve) => {
    element.onload = () => resolve(element.naturalWidth > 0);
    element.onerror = () => resolve(false);
    element.src = url;
  });
}

// A PDF in a frame shows in the web view's own PDF viewer, whose document never reports its load
// to the embedding page; the harness follows the viewer through its console line instead.
function frame(id, url) {
  document.getElementById(id).src = url;
}

// Ends an element's playback and lets its media go, so that only one file plays at a time.
function release(element) {
  element.pause();
  element.removeAttribute('src');
  element.load();
}

// The byte count of a file read by fetch, as the studio measures a built-in audio file; null when
// the read fails (a refusal by the content security policy included).
async function fetchedSize(url) {
  try {
    const response = await fetch(url);
    return response.ok ? (await response.blob()).size : null;
  } catch {
    return null;
  }
}

// The built-in example's files, before the example is opened or saved. Gives the MP3's byte count.
async function builtin(shell) {
  const url = (path) => shell.builtinURL(path);
  const mp3 = url('assets/audio/nell-ardine-1958.mp3');
  check('built-in URL under the loopback origin', /^http:\/\/127\.0\.0\.1:\d+\/builtin\/assets\/audio\/nell-ardine-1958\.mp3$/.test(mp3), mp3);
  check('the built-in image loads from the loopback URL',
    await image(new Image(), url('assets/images/talvo-renn-portrait.jpg')));
  frame('builtin-document', url('assets/documents/lamp-room-ledger-1893.pdf'));
  await video(url('assets/video/light-on-the-point-1962.mp4'), 'built-in');
  release(document.getElementById('builtin-video'));
  await audio(mp3, 'built-in');
  release(document.getElementById('builtin-audio'));
  const size = await fetchedSize(mp3);
  check('the built-in MP3 is read by fetch', size !== null && size > 0, String(size));
  return size;
}

async function run() {
  const shell = globalThis.vantrelShell;
  const builtinSize = await builtin(shell);
  const opened = await shell.invoke('restore_project', {});
  check('the built-in example opens', typeof opened?.session === 'string', JSON.stringify(opened));
  const assets = await shell.invoke('pick_attachments', { session: opened.session });
  check('four files attached', Array.isArray(assets) && assets.length === 4, JSON.stringify(assets));
  const url = (asset) => shell.assetURL(encodeURIComponent(asset.session), encodeURIComponent(asset.token));
  const find = (prefix) => assets.find((asset) => asset.mime.startsWith(prefix));

  const stored = find('image/');
  check('the image loads from the loopback URL', await image(document.getElementById('image'), url(stored)));
  check('the image loads through the graph-asset scheme',
    await image(new Image(), `graph-asset://localhost/${stored.session}/${stored.token}`));
  frame('document', url(find('application/pdf')));
  await video(url(find('video/')), 'stored');
  await audio(url(find('audio/')), 'stored');
  check('the built-in MP3 read whole: as many bytes as the stored copy', builtinSize === find('audio/').size,
    `${builtinSize} and ${find('audio/').size}`);
  // The video stays on its frame after the seek for the screenshot.
  document.title = `RESULT ${JSON.stringify(results)}`;
}

run().catch((error) => {
  document.title = `RESULT ${JSON.stringify([...results, `FAIL exception: ${error}`])}`;
});
