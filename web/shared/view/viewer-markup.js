// The attachment viewer's markup, free of the page: the heading, the body for each kind of
// attachment, the description with its source, and the footer with the pager and the link that
// opens the file outside. Every document text and URL is escaped, and a text followed on its line
// by the viewer's own words is isolated from them.

import { escapeHtml, isolatedHtml } from '../dom.js';
import { previewSymbol } from './preview-markup.js';

const hasText = (value) => typeof value === 'string' && /\S/.test(value);

export const viewerTexts = {
  missing: 'This file is missing from the graph folder.',
  noPreview: 'A preview is not available for this file.',
  openBelow: 'Open this file in its viewer using the button below.',
  failed: 'This browser could not preview the file.',
  failedOpenBelow: 'This browser could not preview the file. Use Open file below to view it.',
};

/**
 * What the viewer says when the browser cannot show a file: it points to "Open file ↗" only where
 * that link is offered.
 */
export function failureText(linkOffered) {
  return linkOffered ? viewerTexts.failedOpenBelow : viewerTexts.failed;
}

/** The viewer's own "Open file ↗" link is offered: a file, not presenting, opening allowed. */
export function offersExternalOpen({ url, presenting, allowExternalOpen }) {
  return Boolean(url) && !presenting && allowExternalOpen !== false;
}

function fileNote(kind, text) {
  return `<div class="viewer-file"><span class="preview-file-icon" aria-hidden="true">${previewSymbol(kind)}</span><p>${escapeHtml(text)}</p></div>`;
}

/**
 * Whether the viewer shows the entry's file in a frame as a PDF. Where the browser types a framed
 * file by its name (`filesTypedByName`, a page opened from file://), a PDF entry whose path does not
 * end in ".pdf" could be a page or an SVG whose script would run in the frame: only a path ending in
 * ".pdf" (in any case) is framed there. Elsewhere the file's answer carries its own type, and a PDF
 * entry is framed by its MIME type.
 */
export function framesPdf(entry, filesTypedByName) {
  if (entry.kind !== 'pdf') return false;
  return !filesTypedByName || (typeof entry.path === 'string' && /\.pdf$/i.test(entry.path));
}

function bodyMarkup({ entry, url, presenting, linkOffered, audio, filesTypedByName }) {
  if (url) {
    const source = escapeHtml(url);
    const name = escapeHtml(entry.name);
    switch (entry.kind) {
      case 'image':
        return `<img class="viewer-image" src="${source}" alt="${escapeHtml(hasText(entry.description) ? entry.description : entry.name)}">`;
      case 'video':
        return `<video class="viewer-video" src="${source}" controls playsinline preload="metadata"></video>`;
      case 'audio':
        return audio;
      case 'pdf':
        if (!framesPdf(entry, filesTypedByName)) return fileNote('document', presenting || !linkOffered ? viewerTexts.noPreview : viewerTexts.openBelow);
        return '<div class="viewer-pdf-shell"><div class="viewer-pdf-toolbar">'
          + '<p class="viewer-pdf-status" role="status" hidden></p>'
          + '<button type="button" class="button button-quiet" data-pdf-fullscreen aria-pressed="false">Full screen</button></div>'
          + `<iframe class="viewer-pdf" src="${source}" title="${name}"></iframe></div>`;
      default:
        break;
    }
  }
  if (!url) return fileNote(entry.kind, viewerTexts.missing);
  if (presenting || !linkOffered) return fileNote(entry.kind, viewerTexts.noPreview);
  return fileNote(entry.kind, viewerTexts.openBelow);
}

/**
 * The viewer content for the preview entry `entry` at `index` of `count`: `title` is the item's
 * preview title, `url` the file's address or null, `audio` the player markup of an audio entry;
 * `followsPlan` swaps the close button and the pager for "Back to graph"; `filesTypedByName` tells
 * that the browser types the file by its name (see `framesPdf`).
 */
export function viewerMarkup({ entry, index, count, title, url, presenting, followsPlan, allowExternalOpen, audio = '', filesTypedByName = false }) {
  const linkOffered = offersExternalOpen({ url, presenting, allowExternalOpen });
  const leave = followsPlan
    ? '<button type="button" class="button button-quiet viewer-return-graph" data-action="viewer-return-graph">Back to graph</button>'
    : '<button type="button" class="preview-close" data-action="close-viewer" aria-label="Close viewer">×</button>';
  const heading = `<header class="viewer-heading"><div><p class="eyebrow">${isolatedHtml(title)} / ${escapeHtml(entry.kind.toUpperCase())}</p>`
    + `<h2 dir="auto">${escapeHtml(entry.name)}</h2></div>${leave}</header>`;
  const body = `<div class="viewer-body">${bodyMarkup({ entry, url, presenting, linkOffered, audio, filesTypedByName })}</div>`;

  let description = '';
  if (hasText(entry.description) || hasText(entry.source)) {
    description = '<div class="viewer-description">'
      + (hasText(entry.description) ? `<p dir="auto">${escapeHtml(entry.description)}</p>` : '')
      + (hasText(entry.source) ? `<p>Source: ${escapeHtml(entry.source)}</p>` : '')
      + '</div>';
  }

  let footer = '';
  if (!followsPlan) {
    const previous = `<button type="button" class="button button-quiet" data-action="viewer-step" data-step="-1" aria-label="Previous item"${index <= 0 ? ' disabled' : ''}>‹</button>`;
    const next = `<button type="button" class="button button-quiet" data-action="viewer-step" data-step="1" aria-label="Next item"${index >= count - 1 ? ' disabled' : ''}>›</button>`;
    const open = linkOffered ? `<a href="${escapeHtml(url)}" target="_blank" rel="noopener noreferrer">Open file ↗</a>` : '';
    footer = `<footer class="viewer-footer">${previous}<span class="viewer-position">${index + 1} of ${count}</span>${next}${open}</footer>`;
  }
  return heading + body + description + footer;
}
