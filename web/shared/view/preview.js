// The preview overlay over the graph for the selected node or link: the hub card with its title,
// notes and actions, one attachment card per page between pagers, and the connector lines from
// the item to the hub and from the hub to the card. Offers previewEntries, previewTitle,
// previewSymbol, previewCard, renderPreview and positionPreview, the page-turn actions, and owns
// the pager dwell and the poster-frame cache of the video cards.

import { resolveAppearance } from '../model.js';
import { svgElement, writeAttribute, writeProperty } from '../dom.js';
import { mixedText } from '../mixed-text.js';
import { selectedScreenPoint2d } from './anchor2d.js';
import { attachmentKind } from './attachment-kind.js';
import { connectorPaths } from './connectors.js';
import { counterpart, focusFirst, focusLost } from './focus-return.js';
import { findById, indexById } from './lookup.js';
import { createPagerDwell } from './pager-dwell.js';
import { previewLayout } from './preview-layout.js';
import { releaseChildren, releaseMedia } from '../media/release.js';
import { captionMarkup, cardRole, hubMarkup, previewCardMarkup, previewSymbol } from './preview-markup.js';

const px = (value) => `${value}px`;

function place(element, rect) {
  element.style.left = px(rect.x);
  element.style.top = px(rect.y);
  element.style.width = px(rect.width);
  element.style.height = px(rect.height);
}

/**
 * The overlay over the engine `context`, with `posters` (a poster-frame cache) for video cards.
 * Answers { operations, dwell }: the overlay's operations and the pager dwell, which the viewer
 * resets whenever it opens or closes.
 */
export function createPreview(context, posters) {
  const { state, hooks, attachments, ops, page, actions, onAssign } = context;
  const byId = (id) => page.getElementById(id);
  const overlay = () => byId('graph-preview');
  const hub = () => byId('preview-hub');
  const strip = () => byId('preview-cards');
  const urlOf = (entry) => attachments.url(entry) ?? null;
  const hasTranscript = (entry) =>
    entry.kind === 'audio' && Boolean(entry.transcriptId) && findById(state.graph.attachments, entry.transcriptId) !== undefined;

  const dwell = createPagerDwell({
    overlay: overlay(),
    page,
    turn: turnPage,
    blocked: () => byId('preview-dialog')?.open === true || hooks.isDialogOpen?.() === true,
  });

  function previewEntries() {
    const item = ops.selectedItem();
    if (!item || !Array.isArray(item.attachmentIds)) return [];
    const stored = indexById(state.graph.attachments);
    return item.attachmentIds
      .map((id) => stored.get(id))
      .filter(Boolean)
      .map((attachment) => ({ ...attachment, kind: attachmentKind(attachment.mime) }));
  }

  function previewTitle() {
    const item = ops.selectedItem();
    if (!item) return '';
    if (state.selection.kind === 'node') return item.label ?? '';
    return ops.edgeType(item)?.label ?? '';
  }

  function previewCard(entry, index, step = 0) {
    return previewCardMarkup(entry, index, step, { url: urlOf(entry), hasTranscript: hasTranscript(entry) });
  }

  function subtitle(item) {
    if (state.selection.kind === 'node') return ops.nodeType(item)?.label ?? '';
    const type = ops.edgeType(item);
    const source = ops.byId(item.sourceId)?.label ?? '';
    const target = ops.byId(item.targetId)?.label ?? '';
    // The arrow and the dash are written as escapes: see `wideCharacters` in scripts/build-page.mjs.
    return type?.directed ? mixedText`${source} \u2192 ${target}` : mixedText`${source} \u2014 ${target}`;
  }

  function itemColor(item) {
    if (state.selection.kind === 'node') return resolveAppearance(item, ops.nodeType(item)).color;
    return ops.edgeType(item)?.color;
  }

  function fromMarkup(markup) {
    const template = page.createElement('template');
    template.innerHTML = markup;
    return template.content.firstElementChild;
  }

  // Replaces a video card's symbol by its poster frame once the capture has one.
  function fetchPoster(element, entry) {
    const url = urlOf(entry);
    if (!url || !posters) return;
    posters.get(url).then((frame) => {
      if (!frame || !element.isConnected) return;
      const icon = element.querySelector('.preview-file-icon');
      if (!icon) return;
      const copy = page.createElement('canvas');
      copy.width = frame.width;
      copy.height = frame.height;
      try {
        copy.getContext('2d').drawImage(frame, 0, 0);
      } catch {
        return;
      }
      icon.replaceWith(copy);
      const play = element.querySelector('.preview-play');
      if (play) play.hidden = false;
    });
  }

  // Reconciles the strip with the window of the page: previous pager, cards, next pager, keyed by
  // data-index so that a card can become a pager and back.
  function syncPreviewCards(entries, layout) {
    const list = strip();
    const lastCard = layout.start + layout.cards.length - 1;
    const first = layout.previous ? layout.start - 1 : layout.start;
    const last = layout.next ? lastCard + 1 : lastCard;
    const existing = new Map();
    for (const child of [...list.children]) {
      const index = child.getAttribute('data-index');
      if (index === null || existing.has(index)) child.remove();
      else existing.set(index, child);
    }
    const wanted = [];
    for (let index = first; index <= last; index += 1) {
      const entry = entries[index];
      if (!entry) continue;
      const step = index < layout.start ? -1 : index > lastCard ? 1 : 0;
      let element = existing.get(String(index));
      existing.delete(String(index));
      if (!element) {
        element = fromMarkup(previewCard(entry, index, step));
        if (entry.kind === 'video') fetchPoster(element, entry);
      }
      const role = cardRole(entry, step);
      element.className = role.className;
      element.querySelector('.preview-face')?.setAttribute('class', role.faceClass);
      element.setAttribute('data-action', role.action);
      if (step === 0) element.removeAttribute('data-step');
      else element.setAttribute('data-step', String(step));
      element.setAttribute('aria-label', role.label);
      element.setAttribute('title', role.label);
      wanted.push(element);
    }
    for (const element of existing.values()) element.remove();
    wanted.forEach((element, position) => {
      if (list.children[position] !== element) list.insertBefore(element, list.children[position] ?? null);
    });
  }

  function buildConnectors(layout) {
    const shapes = [svgElement('path', { class: 'preview-stem' })];
    for (let i = 0; i < layout.cards.length; i += 1) shapes.push(svgElement('path', {}));
    shapes.push(svgElement('circle', { r: 4 }));
    overlay().querySelector('.preview-connectors')?.replaceChildren(...shapes);
  }

  function drawConnectors(anchor, layout) {
    const svg = overlay().querySelector('.preview-connectors');
    if (!svg) return;
    const paths = connectorPaths(anchor, layout);
    const [stem, ...cards] = svg.querySelectorAll('path');
    if (stem) writeAttribute(stem, 'd', paths.stem);
    cards.forEach((path, i) => writeAttribute(path, 'd', paths.cards[i] ?? ''));
    const circle = svg.querySelector('circle');
    if (circle) {
      writeAttribute(circle, 'cx', String(anchor.x));
      writeAttribute(circle, 'cy', String(anchor.y));
    }
  }

  function hide() {
    const element = overlay();
    if (element) writeProperty(element, 'hidden', true);
    dwell.reset();
  }

  // What the overlay shows for the current item: { selection, item, graph, entries, notes }.
  let shown = null;

  function positionPreview() {
    const element = overlay();
    if (!element) return;
    const item = ops.selectedItem();
    if (!item || !ops.itemDisplayed(item)) {
      hide();
      return;
    }
    const anchor = ops.selectedScreenPoint ? ops.selectedScreenPoint() : selectedScreenPoint2d(state);
    const width = byId('graph-host')?.clientWidth ?? 0;
    const height = byId('graph-host')?.clientHeight ?? 0;
    const inside = anchor && Number.isFinite(anchor.x) && Number.isFinite(anchor.y)
      && anchor.x >= 0 && anchor.x <= width && anchor.y >= 0 && anchor.y <= height;
    if (!inside) {
      hide();
      return;
    }

    // The item's entries and notes hold while its overlay stands (until the next render or page
    // turn); the frames in between only move its parts.
    if (state.previewPageKey === null || shown?.selection !== state.selection || shown.item !== item || shown.graph !== state.graph) {
      shown = { selection: state.selection, item, graph: state.graph, entries: previewEntries(), notes: ops.notesWithDetails(item) };
    }
    const { entries, notes } = shown;
    const layout = previewLayout(width, height, entries.length, state.previewPage, notes !== '');
    state.previewPage = layout.page;

    const key = [state.selection.kind, state.selection.id, layout.start, layout.capacity].join(':');
    if (key !== state.previewPageKey) {
      state.previewPageKey = key;
      const color = itemColor(item);
      if (color) element.style.setProperty('--item-color', color);
      else element.style.removeProperty('--item-color');
      hub().innerHTML = hubMarkup({
        kind: state.selection.kind,
        count: entries.length,
        title: previewTitle(),
        subtitle: subtitle(item),
        notes,
        actions: state.presentationMode ? '' : hooks.detailAction?.() ?? '',
        start: layout.start,
      });
      syncPreviewCards(entries, layout);
      buildConnectors(layout);
    }

    const hubElement = hub();
    place(hubElement, layout.header);
    hubElement.classList.toggle('preview-hub-compact', notes !== '' && layout.header.height < 128);
    strip().querySelectorAll(':scope > .preview-card').forEach((card, i) => {
      const rect = layout.cards[i];
      if (!rect) return;
      place(card, rect);
      card.classList.toggle('preview-compact', rect.height < 120);
      card.style.setProperty('--card-angle', `${rect.angle}deg`);
      card.style.setProperty('--card-delay', `${i * 45}ms`);
    });
    for (const pager of strip().querySelectorAll(':scope > .preview-pager')) {
      const rect = Number(pager.getAttribute('data-step')) > 0 ? layout.next : layout.previous;
      if (!rect) continue;
      place(pager, rect);
      pager.classList.toggle('preview-compact', rect.height < 120);
    }
    drawConnectors(anchor, layout);
    writeProperty(element, 'hidden', false);
    dwell.sync();
  }

  function renderPreview() {
    // A control of the overlay that held the focus hands it to the one drawn in its place.
    const held = overlay()?.contains(page.activeElement) ? page.activeElement : null;
    drawPreview();
    if (held && focusLost(page)) focusFirst(page, [counterpart(page, held)]);
  }

  function drawPreview() {
    dwell.reset();
    releaseChildren(strip());
    state.previewPageKey = null;
    if (!ops.selectedItem()) {
      const element = overlay();
      if (element) element.hidden = true;
      hub()?.replaceChildren();
      element?.querySelector('.preview-connectors')?.replaceChildren();
      return;
    }
    positionPreview();
  }

  // The page turn of the dwell and of the pager buttons: false when the page stays.
  function turnPage(step) {
    const count = previewEntries().length;
    const next = Math.min(Math.max(0, count - 1), Math.max(0, state.previewPage + step));
    if (next === state.previewPage) return false;
    state.previewPage = next;
    state.previewPageKey = null;
    positionPreview();
    return true;
  }

  // A card picture that cannot be decoded turns back into the kind's symbol.
  overlay()?.addEventListener('error', (event) => {
    const image = event.target;
    if (image?.localName !== 'img') return;
    const element = image.closest('.preview-card, .preview-pager');
    if (!element) return;
    const kind = previewEntries()[Number(element.getAttribute('data-index'))]?.kind ?? 'image';
    const icon = page.createElement('span');
    icon.className = 'preview-file-icon';
    icon.setAttribute('aria-hidden', 'true');
    icon.textContent = previewSymbol(kind);
    releaseMedia(image);
    image.replaceWith(icon);
    const caption = element.querySelector('small');
    if (caption) caption.innerHTML = captionMarkup(kind, element.classList.contains('preview-pager') ? 'Preview unavailable' : 'Open to view file');
  }, true);

  // Poster frames belong to one document: a new graph or leaving the page drops them all.
  if (posters) {
    (page.defaultView ?? globalThis).addEventListener('pagehide', () => posters.clear());
    const previous = onAssign.graph;
    onAssign.graph = (value) => {
      previous?.(value);
      posters.clear();
    };
  }

  actions.register({
    'preview-page': (element) => dwell.move(Number(element.getAttribute('data-step')), true),
    'view-preview': (element) => ops.openPreviewViewer(Number(element.getAttribute('data-index'))),
  });

  return {
    operations: { previewEntries, previewTitle, previewSymbol, previewCard, renderPreview, positionPreview },
    dwell,
  };
}
