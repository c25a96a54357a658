// The attachment viewer, the dialog `#preview-dialog`: opens one preview entry of the selected
// item (image, video, audio with its transcript, PDF, or a note for other files), steps through
// the item's attachments, and closes with its clean-ups. Offers openPreviewViewer,
// closePreviewViewer and dismissPreviewViewer, the viewer's actions and its dialog listeners.

import { autoplayMedia } from '../media/autoplay.js';
import { bindPdfFullscreen } from '../media/pdf-fullscreen.js';
import { releaseChildren, releaseMedia } from '../media/release.js';
import { onDialogClosed } from './dialog-close.js';
import { isModalForm, showModalForm } from './modal-form.js';
import { failureText, offersExternalOpen, viewerMarkup } from './viewer-markup.js';

// The plan buttons that receive focus after a plan step, in order of preference.
const planButtons = ['navigation-next', 'navigation-previous', 'navigation-restart'];

/** True while the viewer's PDF frame or its video holds the page's full screen. */
export function viewerHoldsFullscreen(page) {
  const element = page.fullscreenElement;
  if (!element || !page.getElementById('preview-content')?.contains(element)) return false;
  return element.matches('.viewer-pdf-shell, video');
}

/**
 * Marks the page beneath `viewer` for the style sheet: while the viewer is open, the page's element
 * that holds it carries `data-holds-viewer`, and while it is open as a form dialog, each element
 * beside its way down from there carries `data-beneath-viewer` (blurred where the page is painted
 * on the CPU). The style sheet reads these marks instead of looking for the open viewer from above,
 * which made the browser go over much of the page again whenever any dialog opened or closed.
 */
function markPageBeneath(viewer) {
  const body = viewer.ownerDocument.body;
  const beneath = isModalForm(viewer);
  let part = viewer.parentElement;
  if (!part || part === body) return;
  while (part.parentElement && part.parentElement !== body) {
    for (const beside of part.parentElement.children) if (beside !== part) beside.toggleAttribute('data-beneath-viewer', beneath);
    part = part.parentElement;
  }
  part.toggleAttribute('data-holds-viewer', viewer.open);
}

/** The viewer over the engine `context`; `dwell` is the overlay's pager dwell. */
export function createViewer(context, dwell) {
  const { state, attachments, ops, page, actions } = context;
  const dialog = () => page.getElementById('preview-dialog');
  const content = () => page.getElementById('preview-content');
  const host = () => page.getElementById('graph-host');
  const cleanups = { pdf: null, autoplay: null };

  function runCleanups() {
    for (const name of Object.keys(cleanups)) {
      const cleanup = cleanups[name];
      cleanups[name] = null;
      cleanup?.();
    }
  }

  // What every way of closing shares: the plan flag, the helpers, the players, the dialog
  // (unless it closed already), the inert graph and the content.
  function release() {
    state.viewerFollowsPlan = false;
    runCleanups();
    ops.clearAudioPlayers(content());
    if (dialog()?.open) dialog().close();
    const graphHost = host();
    if (graphHost) graphHost.inert = false;
    releaseChildren(content());
  }

  function focusFirst(selectors) {
    for (const selector of selectors) {
      const target = page.querySelector(selector);
      if (target) {
        target.focus({ preventScroll: true });
        return;
      }
    }
  }

  function openPreviewViewer(index, followsPlan = false) {
    const entries = ops.previewEntries();
    const position = Number(index);
    const entry = Number.isInteger(position) ? entries[position] : undefined;
    const element = dialog();
    const body = content();
    if (!entry || !element || !body) return;
    dwell.reset();
    runCleanups();
    ops.clearAudioPlayers(body);
    releaseMedia(body);

    state.viewerIndex = position;
    state.viewerFollowsPlan = state.presentationMode && state.navigationActive && followsPlan;
    const url = attachments.url(entry) ?? null;
    body.innerHTML = viewerMarkup({
      entry,
      index: position,
      count: entries.length,
      title: ops.previewTitle(),
      url,
      presenting: state.presentationMode,
      followsPlan: state.viewerFollowsPlan,
      allowExternalOpen: attachments.allowExternalOpen,
      filesTypedByName: attachments.filesTypedByName === true,
      audio: entry.kind === 'audio' && url ? ops.audioMarkup(entry, url) : '',
    });

    if (state.presentationMode) {
      const graphHost = host();
      if (graphHost) graphHost.inert = true;
      if (!element.open) element.show();
      if (state.viewerFollowsPlan) focusFirst(planButtons.map((name) => `#navigation-controls [data-action="${name}"]:not(:disabled)`));
      else body.querySelector('.preview-close')?.focus({ preventScroll: true });
    } else if (element.open) {
      body.querySelector('.preview-close')?.focus({ preventScroll: true });
    } else {
      // Modal without turning the whole page inert, which would restyle every element of it.
      showModalForm(element);
    }

    cleanups.pdf = bindPdfFullscreen(body.querySelector('.viewer-pdf-shell'));
    ops.hydrateAudioPlayers(body);
    if (state.presentationMode) cleanups.autoplay = autoplayMedia(body);
  }

  function closePreviewViewer() {
    dwell.reset();
    release();
  }

  function dismissPreviewViewer() {
    if (state.viewerFollowsPlan) return;
    const index = state.viewerIndex;
    closePreviewViewer();
    state.previewPage = index;
    ops.renderPreview();
    page.querySelector(`#preview-cards .preview-card[data-index="${index}"]`)?.focus({ preventScroll: true });
  }

  function onMediaError(event) {
    const failed = event.target;
    if (!['img', 'video', 'audio'].includes(failed?.localName)) return;
    cleanups.autoplay?.();
    cleanups.autoplay = null;
    const note = page.createElement('p');
    note.className = 'viewer-file';
    const url = failed.getAttribute('src');
    note.textContent = failureText(offersExternalOpen({ url, presenting: state.presentationMode, allowExternalOpen: attachments.allowExternalOpen }));
    releaseMedia(failed);
    failed.replaceWith(note);
  }

  const element = dialog();
  if (element) {
    element.addEventListener('error', onMediaError, true);
    // Before the next frame, whichever way the viewer opened or closed.
    new MutationObserver(() => markPageBeneath(element)).observe(element, { attributeFilter: ['open'] });
    // The close event comes after the dialog closed by any means; a viewer opened again since
    // then keeps its content.
    onDialogClosed(element, release);
    element.addEventListener('cancel', (event) => {
      if (state.viewerFollowsPlan || viewerHoldsFullscreen(page)) event.preventDefault();
    });
    element.addEventListener('click', (event) => {
      if (event.target !== element) return;
      const box = element.getBoundingClientRect();
      const outside = event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom;
      if (outside) dismissPreviewViewer();
    });
  }
  const layer = page.querySelector('.viewer-layer');
  layer?.addEventListener('click', (event) => {
    if (event.target === layer) dismissPreviewViewer();
  });

  actions.register({
    'close-viewer': () => dismissPreviewViewer(),
    'viewer-return-graph': () => {
      if (state.viewerFollowsPlan) ops.toggleNavigationGraph();
    },
    'viewer-step': (button) => {
      if (!state.viewerFollowsPlan) openPreviewViewer(state.viewerIndex + Number(button.getAttribute('data-step')));
    },
  });

  return { closePreviewViewer, dismissPreviewViewer, openPreviewViewer };
}
