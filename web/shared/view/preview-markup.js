// The preview overlay's markup, free of the page: the kind symbols and captions, one attachment
// card or pager (and the attributes of each role, so a card can become a pager and back), and
// the hub card with the item's title, notes and actions. Every document text is escaped, and
// isolated where it shares a line with the system's words (see ../mixed-text.js).

import { escapeHtml } from '../dom.js';
import { isMixedText, mixedHtml, mixedText, plainText } from '../mixed-text.js';

const symbols = { image: '▧', video: '▶', audio: '♫', pdf: 'PDF', document: 'DOC' };
const actionTexts = { image: 'View image', video: 'Play video', audio: 'Play audio', pdf: 'View document', document: 'Open file' };

const hasText = (value) => typeof value === 'string' && /\S/.test(value);

/** The symbol that stands for an attachment kind. */
export function previewSymbol(kind) {
  return symbols[kind] ?? symbols.document;
}

/** The kind as cards and the viewer name it: "FILE" for a document, else the kind in capitals. */
export function kindLabel(kind) {
  return kind === 'document' || !symbols[kind] ? 'FILE' : kind.toUpperCase();
}

/** What a card of the kind invites to do, used when the attachment has no description. */
export function actionText(kind, hasTranscript = false) {
  if (kind === 'audio' && hasTranscript) return 'Play audio · transcript';
  return actionTexts[kind] ?? actionTexts.document;
}

/** The caption's inner markup: the kind label, a middle dot, then the text (mixed or plain). */
export function captionMarkup(kind, text) {
  return `<span class="preview-kind">${kindLabel(kind)}</span> · ${mixedHtml(text)}`;
}

/**
 * The attributes of an element showing `entry` in the role `step` (0 the page's card, -1 the
 * previous pager, 1 the next pager): { className, faceClass, action, label }.
 */
export function cardRole(entry, step) {
  const kindClass = `preview-${entry.kind}`;
  if (step === 0) {
    const about = hasText(entry.description) ? entry.description : 'Open attachment';
    return {
      className: `preview-card ${kindClass}`,
      faceClass: 'preview-tile preview-face',
      action: 'view-preview',
      label: `${entry.name} · ${about}`,
    };
  }
  return {
    className: `preview-pager ${kindClass}`,
    faceClass: 'preview-tile preview-face preview-pager-face',
    action: 'preview-page',
    label: `${step > 0 ? 'Next attachment' : 'Previous attachment'} · ${entry.name}`,
  };
}

function visualMarkup(entry, url) {
  const icon = `<span class="preview-file-icon" aria-hidden="true">${previewSymbol(entry.kind)}</span>`;
  if (!url) return icon;
  if (entry.kind === 'image') return `<img src="${escapeHtml(url)}" alt="" loading="eager">`;
  if (entry.kind === 'video') return `${icon}<span class="preview-play" hidden>▶</span>`;
  return icon;
}

/**
 * One card (step 0) or pager (step -1 or 1) for the preview entry at `index`; `url` is its file's
 * address or null when the file is missing, `hasTranscript` whether an audio carries a transcript.
 */
export function previewCardMarkup(entry, index, step, { url = null, hasTranscript = false } = {}) {
  const role = cardRole(entry, step);
  let caption;
  if (!url) caption = `<small class="missing">${captionMarkup(entry.kind, 'File missing')}</small>`;
  else caption = `<small>${captionMarkup(entry.kind, hasText(entry.description) ? mixedText`${entry.description}` : actionText(entry.kind, hasTranscript))}</small>`;
  const stepAttribute = step === 0 ? '' : ` data-step="${step}"`;
  const label = escapeHtml(role.label);
  return `<button type="button" class="${role.className}" data-action="${role.action}"${stepAttribute} data-index="${index}" aria-label="${label}" title="${label}">`
    + `<span class="${role.faceClass}" aria-hidden="true">${visualMarkup(entry, url)}<strong dir="auto">${escapeHtml(entry.name)}</strong>${caption}</span>`
    + '</button>';
}

/**
 * The hub card: eyebrow ("NODE" or "RELATIONSHIP" and the file count), title, subtitle (a mixed or
 * plain text; a plain one, such as a node's type name, in its own text's direction), close button, the notes when there are any, and the action row holding `actions`
 * (trusted markup of the page) and the page indicator, or "No files attached".
 */
export function hubMarkup({ kind, count, title, subtitle, notes, actions = '', start = 0 }) {
  const eyebrow = `${kind === 'node' ? 'NODE' : 'RELATIONSHIP'} · ${count} ${count === 1 ? 'FILE' : 'FILES'}`;
  const notesBlock = notes ? `<div class="preview-notes" dir="auto" tabindex="0" role="region" aria-label="Notes">${escapeHtml(notes)}</div>` : '';
  const status = count > 0
    ? `<span class="preview-pagination" aria-live="polite">${start + 1} of ${count}</span>`
    : '<span class="preview-empty">No files attached</span>';
  return `<header class="preview-heading"><p class="eyebrow">${eyebrow}</p>`
    + `<h2 dir="auto" title="${escapeHtml(title)}">${escapeHtml(title)}</h2>`
    + `<p class="preview-subtitle"${isMixedText(subtitle) ? '' : ' dir="auto"'} title="${escapeHtml(plainText(subtitle))}">${mixedHtml(subtitle)}</p>`
    + '<button type="button" class="preview-close" data-action="close-preview" aria-label="Close previews">×</button></header>'
    + `${notesBlock}<div class="preview-hub-actions">${actions}${status}</div>`;
}
