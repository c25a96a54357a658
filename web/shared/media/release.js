// Letting go of what a removed part of the page showed. An element taken out of the page keeps its
// file and its work until the collector reaches it, which on a long session can be much later: an
// animated image goes on decoding its frames, a video or recording holds its player and its file,
// and a frame holds a whole document (a PDF with its viewer). `releaseMedia` ends that at once for
// `root` and everything inside it; the caller then removes or replaces them.

/** Stops and empties every frame, image, video and audio element in `root` (and `root` itself). */
export function releaseMedia(root) {
  if (!root || typeof root.querySelectorAll !== 'function') return;
  const found = [...root.querySelectorAll('iframe, img, video, audio')];
  if (root.matches?.('iframe, img, video, audio')) found.push(root);
  for (const element of found) {
    switch (element.localName) {
      case 'iframe':
        // The frame's document goes at once, not when the frame itself is collected.
        element.src = 'about:blank';
        element.remove();
        break;
      case 'img':
        element.removeAttribute('srcset');
        element.removeAttribute('src');
        break;
      default:
        // A media element lets go of its file and its player once it loads nothing.
        element.pause();
        for (const source of element.querySelectorAll('source')) source.remove();
        element.removeAttribute('src');
        element.load();
        break;
    }
  }
}

/** Releases (releaseMedia) and removes each child of `parent`: `replaceChildren()` that lets go. */
export function releaseChildren(parent) {
  if (!parent) return;
  releaseMedia(parent);
  parent.replaceChildren();
}
