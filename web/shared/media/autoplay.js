// Starting an attachment's audio or video by itself when the viewer opens it in a presentation:
// `autoplayMedia` plays the first media element of the viewer content, asks for full screen for a
// video, and says "Press Play to start playback." when the platform wants a user gesture first.

import { leaveFullscreen } from './fullscreen.js';

const blockedText = 'Press Play to start playback.';

// The promise of a platform call that may also throw at once.
function attempt(call) {
  try {
    return Promise.resolve(call());
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Starts the first audio or video element inside `content` and answers the clean-up (which
 * pauses it and leaves full screen); with no such element the clean-up does nothing.
 */
export function autoplayMedia(content) {
  const media = content?.querySelector('audio, video');
  if (!media) return () => {};
  const page = media.ownerDocument;
  const isVideo = media.localName === 'video';
  let live = true;
  let status = null;

  function removeStatus() {
    status?.remove();
    status = null;
  }

  function showStatus() {
    removeStatus();
    for (const earlier of content.querySelectorAll('.viewer-media-status')) earlier.remove();
    status = page.createElement('p');
    status.className = 'viewer-media-status';
    status.setAttribute('role', 'status');
    status.textContent = blockedText;
    const body = content.querySelector('.viewer-body');
    if (body) body.before(status);
    else content.prepend(status);
  }

  const onEnded = () => leaveFullscreen(media);
  media.addEventListener('playing', removeStatus);
  media.addEventListener('error', removeStatus);
  if (isVideo) media.addEventListener('ended', onEnded);

  attempt(() => media.play()).then(
    () => {
      if (!live) media.pause();
    },
    (error) => {
      if (live && error?.name === 'NotAllowedError') showStatus();
    },
  );

  if (isVideo) {
    attempt(() => media.requestFullscreen()).then(
      () => {
        if (!live || media.ended) leaveFullscreen(media);
      },
      () => {},
    );
  }

  return () => {
    live = false;
    removeStatus();
    media.removeEventListener('playing', removeStatus);
    media.removeEventListener('error', removeStatus);
    if (isVideo) media.removeEventListener('ended', onEnded);
    media.pause();
    leaveFullscreen(media);
  };
}
