// The full-screen toggle of the attachment viewer's PDF frame: `bindPdfFullscreen` wires the
// shell's "Full screen" button, keeps its text and pressed state in step with the page's full
// screen, and reports a refusal in the shell's status line.

import { leaveFullscreen } from './fullscreen.js';

const unavailable = 'Full screen is unavailable. You can still read the PDF here.';

/**
 * Binds the toggle inside the PDF `shell` (its `[data-pdf-fullscreen]` button and its status
 * element) and answers the clean-up, which also leaves full screen. Without a shell it answers a
 * clean-up that does nothing.
 */
export function bindPdfFullscreen(shell) {
  if (!shell) return () => {};
  const page = shell.ownerDocument;
  const button = shell.querySelector('[data-pdf-fullscreen]');
  const status = shell.querySelector('[role="status"]');
  if (!button) return () => {};
  let live = true;
  let wasFull = page.fullscreenElement === shell;

  function sync() {
    const full = page.fullscreenElement === shell;
    button.textContent = full ? 'Exit full screen' : 'Full screen';
    button.setAttribute('aria-pressed', String(full));
    if (wasFull && !full) {
      button.disabled = false;
      button.focus({ preventScroll: true });
    }
    wasFull = full;
  }

  async function toggle() {
    if (status) {
      status.textContent = '';
      status.hidden = true;
    }
    button.disabled = true;
    try {
      if (page.fullscreenElement === shell) await page.exitFullscreen();
      else await shell.requestFullscreen();
    } catch {
      if (live && status) {
        status.textContent = unavailable;
        status.hidden = false;
      }
    }
    if (!live) return;
    button.disabled = false;
    sync();
  }

  button.addEventListener('click', toggle);
  page.addEventListener('fullscreenchange', sync);
  sync();
  return () => {
    live = false;
    button.removeEventListener('click', toggle);
    page.removeEventListener('fullscreenchange', sync);
    leaveFullscreen(shell);
  };
}
