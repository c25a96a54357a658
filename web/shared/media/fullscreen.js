// Leaving the page's full screen on behalf of one element, shared by the PDF toggle and autoplay.

/** Leaves full screen when `element` holds it; a refusal is ignored. */
export function leaveFullscreen(element) {
  const page = element.ownerDocument;
  if (page.fullscreenElement !== element) return;
  try {
    Promise.resolve(page.exitFullscreen()).catch(() => {});
  } catch {
    // the platform refused; nothing else to do
  }
}
