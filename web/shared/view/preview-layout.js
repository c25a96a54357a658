// Where the preview overlay's parts go in a host of a given size, free of the page: the hub in
// the top-left corner and, in the bottom-right corner, the strip of one attachment card per page
// between the pagers of the neighbouring pages.

/** Attachments shown per overlay page. */
export const previewCapacity = 1;

/**
 * The overlay's layout for a host of `width` x `height` pixels, `count` attachments, the
 * `requestedPage` and whether the item has notes: { page, pages, start, capacity, sideBySide,
 * header, cards, previous, next }, rectangles in pixels relative to the host. Both pager slots
 * stay reserved whenever there are several pages, so the card keeps its place on every page.
 */
export function previewLayout(width, height, count, requestedPage, hasNotes) {
  const pages = Math.max(1, count);
  const wanted = Number.isFinite(requestedPage) ? Math.trunc(requestedPage) : 0;
  const page = Math.min(pages - 1, Math.max(0, wanted));
  const start = page * previewCapacity;
  const onPage = count > 0 ? Math.min(previewCapacity, count - start) : 0;

  const pagerSlots = pages > 1 ? 2 : 0;
  const cardSlots = pages > 1 ? previewCapacity : onPage;
  const slots = cardSlots + pagerSlots;
  const sideBySide = width >= 800;
  const margin = height < 360 ? 12 : 20;
  const gap = width < 600 || sideBySide ? 12 : 20;

  const across = sideBySide ? width / 2 - margin - 64 : width - 2 * margin;
  const cardWidth = Math.min(248, (across - Math.max(0, slots - 1) * gap) / Math.max(1, cardSlots + 0.6 * pagerSlots));
  const pagerWidth = 0.6 * cardWidth;
  const down = sideBySide ? height - 2 * margin : height / 2 - margin - 40;
  const cardHeight = Math.min(260, down);

  const header = {
    x: margin,
    y: margin,
    width: Math.min(sideBySide ? 320 : 344, across),
    height: Math.min(hasNotes ? 220 : 100, down),
  };
  const stripWidth = cardSlots * cardWidth + pagerSlots * pagerWidth + Math.max(0, slots - 1) * gap;
  const left = width - margin - stripWidth;
  const top = height - margin - cardHeight;
  const firstCard = left + (pagerSlots > 0 ? pagerWidth + gap : 0);
  const cards = [];
  for (let i = 0; i < onPage; i += 1) {
    cards.push({ x: firstCard + i * (cardWidth + gap), y: top, width: cardWidth, height: cardHeight, angle: 0 });
  }
  const previous = page > 0 ? { x: left, y: top, width: pagerWidth, height: cardHeight } : null;
  const next = page < pages - 1 ? { x: left + stripWidth - pagerWidth, y: top, width: pagerWidth, height: cardHeight } : null;
  return { page, pages, start, capacity: previewCapacity, sideBySide, header, cards, previous, next };
}
