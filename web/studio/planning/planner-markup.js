// The planning dialog's markup as HTML text, free of the page: the whole form (header with the
// strip of navigation points, the library of items with their attachments, the footer) and the
// strip alone, which the dialog rebuilds after every change. Every document text is escaped, and
// isolated where it is drawn (a label is a mixed text, see shared/mixed-text.js).
// Past the first `shownLibraryItems` node and link items, each run of up to `itemsPerStandIn`
// items is one empty stand-in marked `data-deferred` with the place of its first item among them
// and `data-deferred-rows` with their count; the dialog replaces it with `libraryItemsHtml` when it
// comes near the view, so a library of thousands of items opens at the cost of a few hundred.

import { escapeHtml } from '../../shared/dom.js';
import { isMixedText, mixedHtml, plainText } from '../../shared/mixed-text.js';
import { fileCountText, pointCountText, statusText } from './working-copy.js';

const hasText = (value) => typeof value === 'string' && /\S/.test(value);

/** How many node and link items the library shows in full when it opens: several screens. */
export const shownLibraryItems = 200;

/** How many of the later items one stand-in holds the place of. */
const itemsPerStandIn = 10;

function addButton(index, label) {
  return `<button class="button planner-add" type="button" data-planner-pick="${index}" aria-label="Add ${escapeHtml(plainText(label))}" title="Add as the last navigation point">Add</button>`;
}

function choiceHtml(entries, index, { label, symbol }) {
  const step = entries[index];
  const text = label(step);
  return `<div class="planner-choice">${symbol(step)}<strong>${mixedHtml(text)}</strong>${addButton(index, text)}</div>`;
}

function attachmentChoiceHtml(entries, { attachment, index }, { label, symbol }) {
  const step = entries[index];
  const about = hasText(attachment.description) ? attachment.description : 'Attachment';
  return `<div class="planner-choice planner-attachment">${symbol(step)}<span><strong dir="auto">${escapeHtml(attachment.name)}</strong><small dir="auto">${escapeHtml(about)}</small></span>${addButton(index, label(step))}</div>`;
}

function itemContentHtml(entries, { index, files }, render) {
  const own = choiceHtml(entries, index, render);
  if (files.length === 0) return `<div class="planner-parent">${own}</div>`;
  const box = `planner-children-${index}`;
  const expander = `<button class="planner-expand" type="button" data-planner-expand aria-expanded="false" aria-controls="${box}" aria-label="Attachments for ${escapeHtml(plainText(render.label(entries[index])))}"><span class="planner-caret" aria-hidden="true">▸</span>${fileCountText(files.length)}</button>`;
  const children = files.map((file) => attachmentChoiceHtml(entries, file, render)).join('');
  return `<div class="planner-parent">${own}${expander}</div><div class="planner-children" id="${box}" hidden>${children}</div>`;
}

const itemHtml = (entries, item, render) => `<div class="planner-item">${itemContentHtml(entries, item, render)}</div>`;

/** The `count` node and link items from place `from` (the nodes first, then the links). */
export function libraryItemsHtml({ entries, nodes, links }, from, count, render) {
  let html = '';
  for (let at = from; at < from + count; at += 1) html += itemHtml(entries, at < nodes.length ? nodes[at] : links[at - nodes.length], render);
  return html;
}

/** A group's heading and items; `itemsBefore` node and link items precede it in the library. */
function groupHtml(heading, empty, group, entries, render, itemsBefore) {
  if (group.length === 0) return `<h3>${heading} · 0</h3><p class="muted-copy">${empty}</p>`;
  const shown = Math.max(0, Math.min(group.length, shownLibraryItems - itemsBefore));
  let items = group.slice(0, shown).map((item) => itemHtml(entries, item, render)).join('');
  for (let at = shown; at < group.length; at += itemsPerStandIn) {
    const rows = Math.min(itemsPerStandIn, group.length - at);
    items += `<div data-deferred="${itemsBefore + at}" data-deferred-rows="${rows}"></div>`;
  }
  return `<h3>${heading} · ${group.length}</h3>${items}`;
}

/** The strip's row for the point `step` at position `y`. */
export function stripRowHtml(step, y, { label, symbol }) {
  const shown = label(step);
  const text = escapeHtml(plainText(shown));
  // A label that isolates nothing is drawn as it reads: escaped once for all three places.
  const content = isMixedText(shown) ? mixedHtml(shown) : text;
  const auto =
    step.kind === 'graph'
      ? `<label class="planner-auto"><input type="checkbox" data-planner-auto="${y}" aria-label="Continue automatically from point ${y + 1}"${step.autoAdvance === true ? ' checked' : ''}>Continue automatically</label>`
      : '';
  return (
    `<div class="navigation-step" data-sort-row="${y}">` +
    `<button class="sort-handle" type="button" draggable="true" data-sort-handle aria-label="Reorder point ${y + 1}: ${text}" title="Drag to reorder, or use the arrow keys">⠿</button>` +
    `<span class="navigation-step-number">${y + 1}</span>${symbol(step)}` +
    `<div class="navigation-step-copy"><span class="navigation-step-label" title="${text}">${content}</span>${auto}</div>` +
    `<button class="planner-remove" type="button" data-remove-navigation-step="${y}" aria-label="Remove point ${y + 1}">×</button>` +
    '</div>'
  );
}

/** The strip's rows for the working copy `steps`, or its empty note. */
export function stripHtml(steps, render) {
  if (steps.length === 0) return '<p class="planner-empty">No navigation points yet.</p>';
  return steps.map((step, y) => stripRowHtml(step, y, render)).join('');
}

/**
 * The dialog's whole form for the library `library` (from `planLibrary`) and the working copy
 * `steps`; `label` and `symbol` turn a step into its label (a mixed or plain text) and its
 * symbol's HTML.
 */
export function plannerHtml(library, steps, render) {
  const { entries, nodes, links } = library;
  return (
    '<form class="planner-form">' +
    '<div class="planner-top">' +
    '<div class="planner-heading"><div><span class="detail-kicker">PLAN YOUR PRESENTATION</span><h2 id="planner-title">Presentation Planning</h2></div>' +
    '<button class="close-dialog" type="button" data-planner-close aria-label="Close Presentation Planning">×</button></div>' +
    `<div class="planner-bar-heading"><span>Navigation points</span><span class="planner-count">${pointCountText(steps.length)}</span></div>` +
    `<div id="navigation-step-list" class="navigation-step-list" aria-label="Navigation points">${stripHtml(steps, render)}</div>` +
    `<p id="navigation-edit-status" class="planner-status" role="status" aria-live="polite">${statusText.initial}</p>` +
    '</div>' +
    '<div class="planner-scroll"><section class="planner-library" aria-label="Presentation items">' +
    '<p class="muted-copy">Expand a caret to see attachments. An attachment point opens its parent automatically.</p>' +
    `<div class="planner-item"><div class="planner-parent">${choiceHtml(entries, 0, render)}</div></div>` +
    groupHtml('NODES', 'No nodes yet.', nodes, entries, render, 0) +
    groupHtml('LINKS', 'No links yet.', links, entries, render, nodes.length) +
    '</section></div>' +
    '<div class="planner-footer"><p class="muted-copy">Save changes applies the plan.</p>' +
    '<button class="button" type="button" data-planner-close>Cancel</button>' +
    '<button class="button button-primary" type="submit">Save changes</button></div>' +
    '</form>'
  );
}
