// The overlay's connector lines, free of the page: gently bent quadratic curves from the selected
// item to the hub and from the hub to each card, each joining the nearest points of the boxes.

/** The point of the rectangle {x, y, width, height} nearest to `point` (the point clamped into it). */
export function nearestPoint(point, rect) {
  return {
    x: Math.min(rect.x + rect.width, Math.max(rect.x, point.x)),
    y: Math.min(rect.y + rect.height, Math.max(rect.y, point.y)),
  };
}

/**
 * The SVG path text of the curve from `from` to `to`: a quadratic curve whose control point is
 * the midpoint moved sideways by a fifth of the length, at most 96 pixels.
 */
export function curvePath(from, to) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const length = Math.hypot(dx, dy) || 1;
  const bend = Math.min(0.2 * length, 96) / length;
  const cx = (from.x + to.x) / 2 - dy * bend;
  const cy = (from.y + to.y) / 2 + dx * bend;
  return `M ${from.x} ${from.y} Q ${cx} ${cy} ${to.x} ${to.y}`;
}

/**
 * The connectors of a layout around the screen point `anchor` of the selected item: `stem`, from
 * the anchor to the hub, and `cards`, one per card from the hub's nearest point to the card.
 */
export function connectorPaths(anchor, layout) {
  const hub = layout.header;
  const cards = layout.cards.map((card) => {
    const centre = { x: card.x + card.width / 2, y: card.y + card.height / 2 };
    const fromHub = nearestPoint(centre, hub);
    return curvePath(fromHub, nearestPoint(fromHub, card));
  });
  return { stem: curvePath(anchor, nearestPoint(anchor, hub)), cards };
}
