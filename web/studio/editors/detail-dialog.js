// The detail dialog: the selected node's or link's form, its files and, for a node, its links.
// The form is rebuilt only when another item is shown, so typed values survive re-renders.

import { escapeHtml } from '../../shared/dom.js';
import { releaseChildren, releaseMedia } from '../../shared/media/release.js';
import { mixedHtml, mixedText } from '../../shared/mixed-text.js';
import { onDialogClosed } from '../../shared/view/dialog-close.js';
import { focusFirst, focusLost } from '../../shared/view/focus-return.js';
import { findById } from '../../shared/view/lookup.js';
import { focusTargets } from '../../shared/view/selection.js';
import { openLinkEditor } from './link-editor.js';
import { openNodeEditor } from './node-editor.js';

/** The markup of a node's connections: one row per link touching it, in document order. */
export function connectionsHtml(document, node) {
  const links = document.edges.filter((edge) => edge.sourceId === node.id || edge.targetId === node.id);
  const rows = links.map((edge) => {
    const type = findById(document.edgeTypes, edge.typeId);
    const other = findById(document.nodes, edge.sourceId === node.id ? edge.targetId : edge.sourceId);
    const text = mixedText`${type?.label ?? ''} · ${other ? other.label : mixedText`Missing node`}`;
    return `<button class="related-row" type="button" data-select-edge="${escapeHtml(edge.id)}"><span class="related-text">${mixedHtml(text)}</span><small>Save changes &amp; view link</small></button>`;
  });
  return `<section class="detail-section"><h3>CONNECTIONS · ${links.length}</h3>${rows.join('')}<button class="button" type="button" data-action="add-edge" data-from="${escapeHtml(node.id)}">Save &amp; add link</button></section>`;
}

/** The detail dialog's operations over the studio record `app`. */
export function createDetailDialog(app, page = globalThis.document) {
  const { view, studio } = app;
  const dialog = page.getElementById('detail-dialog');
  const content = page.getElementById('detail-content');

  function clearPlayers() {
    view.clearAudioPlayers(content);
  }

  function renderDetails() {
    clearPlayers();
    const item = view.selectedItem();
    const selection = view.state.selection;
    if (!item || !studio.detailsOpen || view.state.presentationMode) {
      studio.detailFormKey = null;
      if (dialog.open) dialog.close();
      releaseChildren(content);
      return;
    }
    const isNode = selection.kind === 'node';
    const key = `${selection.kind}:${item.id}`;
    if (studio.detailFormKey !== key || !page.getElementById('detail-form')) {
      studio.detailFormKey = key;
      if (isNode) openNodeEditor(app, item, true);
      else openLinkEditor(app, item, undefined, true);
    }
    const expanded = new Set(
      [...content.querySelectorAll('.attachment-card')]
        .filter((card) => card.querySelector('.attachment-toggle')?.getAttribute('aria-expanded') === 'true')
        .map((card) => card.getAttribute('data-sort-row')),
    );
    const ids = item.attachmentIds ?? [];
    const support = page.getElementById('detail-support');
    releaseMedia(support);
    support.innerHTML = `<section class="detail-section"><h3>${isNode ? 'ATTACHED' : 'SUPPORTING'} FILES · ${ids.length}</h3>
<p class="muted-copy">File changes save immediately. Use Save changes below to apply the form.</p>
${app.ops.attachmentListHtml(ids, expanded)}
<button class="button" type="button" data-action="add-file">＋ Add file</button>
<button class="button" type="button" data-action="add-audio-transcript">＋ Audio + transcript</button>
<p class="muted-copy">For an Ulmarod audio export, select audio.wav and transcript.json together.</p></section>
${isNode ? connectionsHtml(view.state.graph, item) : ''}
<div class="inspector-actions"><button class="button danger" type="button" data-action="${isNode ? 'delete-node' : 'delete-edge'}">Delete ${isNode ? 'node' : 'link'}</button></div>`;
    view.hydrateAudioPlayers(support);
  }

  function submitOpenDetails() {
    const form = page.getElementById('detail-form');
    if (!dialog.open || !form) return true;
    form.requestSubmit();
    return !dialog.open;
  }

  // The hub is drawn anew as the details close: the focus goes back to its "Edit details" button,
  // or to the next of the hub's controls.
  function giveFocusBack() {
    if (!dialog.open && (focusLost(page) || dialog.contains(page.activeElement))) {
      focusFirst(page, focusTargets);
    }
  }

  function forget() {
    clearPlayers();
    releaseChildren(content);
    studio.detailsOpen = false;
    studio.detailFormKey = null;
    view.renderPreview();
    giveFocusBack();
  }

  function closeDetails() {
    forget();
    if (dialog.open) dialog.close();
    giveFocusBack();
  }

  function openDetails() {
    if (view.state.presentationMode) return;
    studio.detailsOpen = true;
    renderDetails();
  }

  onDialogClosed(dialog, forget);
  dialog.addEventListener('click', (event) => {
    if (event.target === dialog) closeDetails();
  });

  return { renderDetails, submitOpenDetails, closeDetails, openDetails };
}
