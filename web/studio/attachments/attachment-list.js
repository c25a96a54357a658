// The numbered attachment cards of the selected node or link (shown in the detail dialog), and
// the URL under which the page loads an attachment's file. Every text placed in the markup is
// escaped: names, descriptions and sources come from files and documents of any origin.

import { escapeHtml } from '../../shared/dom.js';
import { findById } from '../../shared/view/lookup.js';

// The picture types shown inline in a card; any other image opens only through its link.
const pictureTypes = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/gif']);

/** The URL of the attachment's file in the open graph, or null when the graph holds none. */
export function attachmentUrl(app, attachment) {
  const record = app.studio.graphAssets.get(attachment?.path);
  return record ? app.bridge.assetURL(record) : null;
}

/** True for an attachment played as audio (and so able to carry a transcript). */
export function isAudioAttachment(attachment) {
  return typeof attachment?.mime === 'string' && attachment.mime.startsWith('audio/');
}

function mediaHtml(app, attachment, url) {
  const mime = typeof attachment.mime === 'string' ? attachment.mime : '';
  if (pictureTypes.has(mime)) {
    return `<img src="${escapeHtml(url)}" alt="${escapeHtml(attachment.description || attachment.name)}">`;
  }
  if (mime.startsWith('video/')) return `<video src="${escapeHtml(url)}" controls preload="metadata"></video>`;
  if (isAudioAttachment(attachment)) return app.view.audioMarkup(attachment, url);
  return '';
}

function transcriptActionsHtml(app, attachment) {
  const id = escapeHtml(attachment.id);
  const hasTranscript = attachment.transcriptId !== undefined;
  let extra = '';
  if (hasTranscript) {
    const transcript = findById(app.view.state.graph.attachments, attachment.transcriptId);
    const url = transcript ? attachmentUrl(app, transcript) : null;
    const save = url
      ? `<a href="${escapeHtml(url)}" download="${escapeHtml(transcript.name)}">Save transcript</a>`
      : '<span class="missing">Transcript file missing</span>';
    extra = `<button type="button" data-action="remove-transcript" data-id="${id}">Remove transcript</button>${save}`;
  }
  return `<div class="attachment-actions transcript-actions"><button type="button" data-action="add-transcript" data-id="${id}">${hasTranscript ? 'Replace transcript' : 'Add transcript'}</button>${extra}</div>`;
}

function cardHtml(app, attachment, index, expanded) {
  const id = escapeHtml(attachment.id);
  const name = escapeHtml(attachment.name);
  const contentId = `attachment-content-${index - 1}`;
  const url = attachmentUrl(app, attachment);
  const handle = app.ops.sortHandleHtml(`Reorder attachment ${index}: ${attachment.name}`);
  const description = attachment.description ? `<p class="attachment-description" dir="auto">${escapeHtml(attachment.description)}</p>` : '';
  const source = attachment.source ? `<small>Source: ${escapeHtml(attachment.source)}</small>` : '';
  const links = url
    ? `<a href="${escapeHtml(url)}" target="_blank" rel="noopener">Open ↗</a><a href="${escapeHtml(url)}" download="${name}">Save copy</a>`
    : '';
  return `<div class="attachment-card" data-sort-row="${id}">
<div class="attachment-order">${handle}<button class="attachment-toggle" type="button" data-action="toggle-attachment" aria-expanded="${expanded}" aria-controls="${contentId}"><span class="attachment-index">${index}</span><strong dir="auto">${name}</strong><span class="attachment-caret" aria-hidden="true">▸</span></button></div>
<div id="${contentId}" class="attachment-content"${expanded ? '' : ' hidden'}>${url ? mediaHtml(app, attachment, url) : ''}<div class="attachment-body"><strong dir="auto">${name}</strong>${description}${source}${url ? '' : '<p class="missing">File is missing from this graph folder</p>'}<div class="attachment-actions">${links}<button type="button" data-action="edit-attachment" data-id="${id}">Edit details</button><button type="button" data-action="remove-attachment" data-id="${id}">Remove</button></div>${isAudioAttachment(attachment) ? transcriptActionsHtml(app, attachment) : ''}</div></div>
</div>`;
}

/**
 * The cards of an item's attachment ids, numbered from 1 over the id list (an id without an
 * attachment leaves a gap and no card); cards whose id is in `expanded` (a Set) are open.
 */
export function attachmentListHtml(app, ids, expanded = new Set()) {
  if (!ids || ids.length === 0) {
    return '<p class="muted-copy">No files attached yet. Add an image, document, or other local file.</p>';
  }
  const attachments = app.view.state.graph.attachments;
  return ids
    .map((id, position) => {
      const attachment = findById(attachments, id);
      return attachment ? cardHtml(app, attachment, position + 1, expanded.has(id)) : '';
    })
    .join('');
}
