// Opens the built-in example through the real commands, attaches the files that the harness's file
// dialog answers with (an MP4, an MP3, an image and a PDF), and loads each from its attachment URL
// on the loopback listener: the video plays and seeks, the audio plays, the image decodes, the PDF
// is put in a frame (the test script sees the PDF viewer open it). The image also loads through the
// graph-asset: scheme. Reports in the title as "RESULT <json array>".
const results = [];
function check(name, ok, detail = '') {
  results.push(`${ok ? 'ok' : 'FAIL'} ${name}${ok ? '' : `: ${detail}`}`);
  const item = document.createElement('li');
  item.textContent = results.at(-1);
  document.getElementById('results').append(item);
}

// Resolves when `test()` holds after one of `events` on `target`, or false after `ms`.
function until(target, events, test, ms = 20000) {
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

async function video(url) {
  const element = document.getElementById('video');
  element.src = url;
  element.play().catch(() => {});
  const played = await until(element, ['timeupdate', 'playing', 'error'], () => element.currentTime > 0.3);
  check('MP4 plays from the loopback URL', played, mediaState(element));
  if (!played) return;
  const target = Math.min(10, element.duration - 3);
  element.currentTime = target;
  const seeked = await until(element, ['seeked', 'timeupdate', 'error'], () => !element.seeking && element.currentTime >= target);
  check('MP4 seeks', seeked, mediaState(element));
  const goesOn = await until(element, ['timeupdate', 'error'], () => element.currentTime > target + 0.5);
  check('MP4 plays on after the seek', goesOn, mediaState(element));
  element.pause();
}

async function audio(url) {
  const element = document.getElementById('audio');
  element.src = url;
  element.play().catch(() => {});
  const played = await until(element, ['timeupdate', 'playing', 'error'], () => element.currentTime > 0.3);
  check('MP3 plays from the loopback URL', played, mediaState(element));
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
function frame(url) {
  document.getElementById('document').src = url;
}

async function run() {
  const shell = globalThis.vantrelShell;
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
  frame(url(find('application/pdf')));
  await video(url(find('video/')));
  await audio(url(find('audio/')));
  // The video stays on its frame after the seek for the screenshot.
  document.title = `RESULT ${JSON.stringify(results)}`;
}

run().catch((error) => {
  document.title = `RESULT ${JSON.stringify([...results, `FAIL exception: ${error}`])}`;
});
