// The 2D view's camera arithmetic, free of the page: fitting a bounding box into the host,
// zooming about a point, the wheel's zoom step, and the arrow head of a directed link.

export const minScale = 0.25;
export const maxScale = 3.5;
// The smallest scale a fit chooses, unless a smaller one the zoom allows frames the whole graph.
const fitFloor = 0.36;

/** The scale clamped to the range that zooming keeps. */
export function clampScale(k) {
  return Math.min(maxScale, Math.max(minScale, k));
}

/**
 * The part of a host that lies inside the window, in the host's own coordinates: the host's box
 * {left, top, width, height} as the page places it, clipped to a window of the given size (a page
 * taller than a small window scrolls, and its lower part is then out of sight).
 */
export function visibleArea(box, windowWidth, windowHeight) {
  const left = Math.max(0, -box.left);
  const top = Math.max(0, -box.top);
  // Whole pixels, as the host's own size is measured: a box at a fractional place is not cut.
  const right = Math.min(box.width, Math.ceil(windowWidth - box.left));
  const bottom = Math.min(box.height, Math.ceil(windowHeight - box.top));
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

/**
 * The viewport {x, y, k} that centres the points' bounding box in an area of the given size whose
 * corner lies at `offset` in the host: the scale fits the box with margins, never above 1.32 and
 * not below 0.36, unless the box would then use up more than half the margins while it fits inside
 * the area at the zoom's minimum: then the fitting scale, down to that minimum. A box too large even
 * for the zoom's minimum is shown at 0.36. With no points the world origin sits in the middle at
 * scale 1.
 */
export function fitViewport(points, width, height, offset = { left: 0, top: 0 }) {
  if (points.length === 0) return { x: offset.left + width / 2, y: offset.top + height / 2, k: 1 };
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const { x, y } of points) {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  const spanX = maxX - minX;
  const spanY = maxY - minY;
  const natural = Math.min((width - 140) / Math.max(180, spanX), (height - 120) / Math.max(150, spanY));
  let k = Math.min(1.32, Math.max(fitFloor, natural));
  const cutAtFloor = spanX * fitFloor > width - 70 || spanY * fitFloor > height - 60;
  const fitsAtMinimum = spanX * minScale <= width && spanY * minScale <= height;
  if (k === fitFloor && cutAtFloor && fitsAtMinimum) k = Math.max(minScale, natural);
  return { x: offset.left + width / 2 - ((minX + maxX) / 2) * k, y: offset.top + height / 2 - ((minY + maxY) / 2) * k, k };
}

/** The viewport scaled to `k` (clamped) so that the screen point `centre` keeps its world point. */
export function zoomAbout(viewport, centre, k) {
  const next = clampScale(k);
  return {
    x: centre.x - ((centre.x - viewport.x) * next) / viewport.k,
    y: centre.y - ((centre.y - viewport.y) * next) / viewport.k,
    k: next,
  };
}

/** The scale after one wheel notch: up 10 % for a negative vertical delta, else down 10 %. */
export function wheelScale(k, deltaY) {
  return clampScale(deltaY < 0 ? k * 1.1 : k * 0.9);
}

/**
 * The closed path of a directed link's arrow head: its tip stands `gap` short of the target
 * centre, its base 10 back along the link, 8 wide.
 */
export function arrowHeadPath(sx, sy, tx, ty, gap) {
  const dx = tx - sx;
  const dy = ty - sy;
  const length = Math.hypot(dx, dy) || 1;
  const ux = dx / length;
  const uy = dy / length;
  const tipX = tx - ux * gap;
  const tipY = ty - uy * gap;
  const baseX = tipX - ux * 10;
  const baseY = tipY - uy * 10;
  const wx = -uy * 4;
  const wy = ux * 4;
  return `M ${tipX} ${tipY} L ${baseX + wx} ${baseY + wy} L ${baseX - wx} ${baseY - wy} Z`;
}
