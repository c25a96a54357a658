// Video poster frames for the preview cards: `createPosterCache` captures one still per video URL
// with an off-screen, muted video element and keeps the newest captures (24 by default), so that
// cards of the same video share one capture and its result.

import { frameReady, posterLimit, posterSize, posterTime, posterTimeout } from './poster-frame.js';

// One capture: answers { promise, cancel }; the promise settles once, with a canvas or null.
function capture(page, url, timeout) {
  const video = page.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  let target = null;
  let settled = false;
  let resolve;
  const promise = new Promise((settle) => {
    resolve = settle;
  });

  function finish(result) {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    for (const [name, listener] of listeners) video.removeEventListener(name, listener);
    // Dropping the source and reloading lets the element release the file at once.
    video.removeAttribute('src');
    try {
      video.load();
    } catch {
      // nothing to release
    }
    resolve(result);
  }

  function testFrame() {
    if (settled) return;
    if (!frameReady({ target, seeking: video.seeking, readyState: video.readyState, currentTime: video.currentTime })) return;
    if (!video.videoWidth || !video.videoHeight) {
      finish(null);
      return;
    }
    try {
      const size = posterSize(video.videoWidth, video.videoHeight);
      const canvas = page.createElement('canvas');
      canvas.width = size.width;
      canvas.height = size.height;
      canvas.getContext('2d').drawImage(video, 0, 0, size.width, size.height);
      finish(canvas);
    } catch {
      finish(null);
    }
  }

  function onMetadata() {
    if (settled) return;
    target = posterTime(video.duration);
    try {
      video.currentTime = target;
    } catch {
      finish(null);
      return;
    }
    testFrame();
  }

  const listeners = [
    ['loadedmetadata', onMetadata],
    ['loadeddata', testFrame],
    ['seeked', testFrame],
    ['error', () => finish(null)],
  ];
  for (const [name, listener] of listeners) video.addEventListener(name, listener);
  const timer = setTimeout(() => finish(null), timeout);
  video.src = url;
  return { promise, cancel: () => finish(null) };
}

/**
 * A cache of poster captures over the page `page`: `get(url)` answers a promise of a canvas
 * holding the poster, or of null; `clear()` cancels and forgets every capture. Options: `limit`
 * (entries kept) and `timeout` (milliseconds per capture).
 */
export function createPosterCache(page, { limit = posterLimit, timeout = posterTimeout } = {}) {
  const entries = new Map();
  return {
    get(url) {
      let entry = entries.get(url);
      if (entry) {
        entries.delete(url);
      } else {
        entry = capture(page, url, timeout);
      }
      entries.set(url, entry);
      while (entries.size > limit) {
        const [oldest, pushedOut] = entries.entries().next().value;
        entries.delete(oldest);
        pushedOut.cancel();
      }
      return entry.promise;
    },
    clear() {
      const all = [...entries.values()];
      entries.clear();
      for (const entry of all) entry.cancel();
    },
  };
}
