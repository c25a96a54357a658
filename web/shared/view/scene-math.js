// The 3D view's arithmetic, free of the page and of three.js: where a node starts in the scene
// (its saved 3D point, else its 2D point and a depth from its id), how long its layout runs, how
// strongly items are dimmed, the framing distance for a sphere of nodes, and which HTML labels fit
// on the screen.

/** The golden-angle start point of node i when it has no stored position. */
function spiralPoint(index) {
  return { x: Math.cos(2.4 * index) * 130, y: Math.sin(2.4 * index) * 110 };
}

/**
 * A depth from −65 to 64 that an id always gets: the id's code points folded by 31 (first
 * UTF-16 unit of each, in double precision), modulo 130, minus 65. An id long enough to overflow
 * the running value gets 0.
 */
export function depthHash(id) {
  let value = 0;
  for (const character of String(id)) value = value * 31 + character.charCodeAt(0);
  return Number.isFinite(value) ? (value % 130) - 65 : 0;
}

/**
 * The 3D layout node of the document node at `index`: x and y from the saved 3D point, else the
 * 2D point, else the spiral; z from the saved point, else the depth hash; pinned at the saved point.
 */
export function layoutNode3d(node, index, saved, flat) {
  const spiral = spiralPoint(index);
  const layoutNode = {
    id: node.id,
    label: node.label,
    typeId: node.typeId,
    x: saved?.x ?? flat?.x ?? spiral.x,
    y: saved?.y ?? flat?.y ?? spiral.y,
    z: saved?.z ?? depthHash(node.id),
  };
  if (saved) Object.assign(layoutNode, { fx: saved.x, fy: saved.y, fz: saved.z });
  return layoutNode;
}

/**
 * How many ticks the layout over these start nodes may run: none when every node is pinned at a
 * kept 3D point, as the layout has nothing to move, else as many as its cooling time allows.
 */
export function layoutTicks(nodes) {
  return nodes.length > 0 && nodes.every((node) => node.fx !== undefined) ? 0 : Infinity;
}

/** How strongly a node shows (also a sprite's opacity): 0.12 unrevealed, 0.17 filtered out, else 1. */
export function nodeWeight(revealed, matching) {
  if (!revealed) return 0.12;
  return matching ? 1 : 0.17;
}

/** How strongly a link shows: 0.08 unrevealed, 0.16 filtered out, 1 selected, else 0.82. */
export function linkWeight(revealed, matching, selected) {
  if (!revealed) return 0.08;
  if (!matching) return 0.16;
  return selected ? 1 : 0.82;
}

/** The points (objects with x, y, z) whose three coordinates are all finite. */
export function finitePoints(points) {
  return points.filter((point) => Number.isFinite(point.x) && Number.isFinite(point.y) && Number.isFinite(point.z));
}

/** The bounds of points on the given axes: {low, high, centre}, each a record by axis name. */
export function bounds(points, axes) {
  const low = {};
  const high = {};
  const centre = {};
  for (const axis of axes) {
    low[axis] = Infinity;
    high[axis] = -Infinity;
    for (const point of points) {
      if (point[axis] < low[axis]) low[axis] = point[axis];
      if (point[axis] > high[axis]) high[axis] = point[axis];
    }
    centre[axis] = (low[axis] + high[axis]) / 2;
  }
  return { low, high, centre };
}

/**
 * The middle of the points' bounding box and the largest distance of a point from it; null for
 * no points.
 */
export function boundingSphere(points) {
  if (points.length === 0) return null;
  const { centre } = bounds(points, ['x', 'y', 'z']);
  let reach = 0;
  for (const point of points) reach = Math.max(reach, Math.hypot(point.x - centre.x, point.y - centre.y, point.z - centre.z));
  return { centre, reach };
}

/** Half the vertical field of view in radians, for a field of view in degrees (50 when absent). */
export function halfFieldOfView(fov) {
  return ((Number.isFinite(fov) ? fov : 50) * Math.PI) / 360;
}

/**
 * The camera distance at which a sphere of `radius` fills the narrower field of view of a host
 * of `width` × `height`, with 12 % to spare.
 */
export function framingDistance(radius, fov, width, height) {
  const vertical = halfFieldOfView(fov);
  const horizontal = Math.atan((Math.tan(vertical) * width) / Math.max(1, height));
  return (radius / Math.sin(Math.min(vertical, horizontal))) * 1.12;
}

/**
 * Where the camera goes to frame the points at once: the sphere's centre and the distance for its
 * reach (at least 50) plus `margin`; null when no point has finite coordinates.
 */
export function sphereFraming(points, margin, fov, width, height) {
  const sphere = boundingSphere(finitePoints(points));
  if (!sphere) return null;
  return { centre: sphere.centre, distance: framingDistance(Math.max(50, sphere.reach) + margin, fov, width, height) };
}

/** The point at `distance` from `centre` along `direction` (a unit vector). */
export function alongDirection(centre, direction, distance) {
  return { x: centre.x + direction.x * distance, y: centre.y + direction.y * distance, z: centre.z + direction.z * distance };
}

/** The unit vector from `from` to `to`, or (0, 0, 1) when they coincide. */
export function unitDirection(from, to) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const dz = to.z - from.z;
  const length = Math.hypot(dx, dy, dz);
  return length > 0 && Number.isFinite(length) ? { x: dx / length, y: dy / length, z: dz / length } : { x: 0, y: 0, z: 1 };
}

/** A projected point (normalised device coordinates) in host pixels, or null off the depth range. */
export function screenPoint(projected, width, height) {
  const { x, y, z } = projected;
  if (!Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(z) || z < -1 || z > 1) return null;
  return { x: ((x + 1) * width) / 2, y: ((1 - y) * height) / 2 };
}

// A label's box around its anchor point: 156 across, from 59 to 21 px above the point.
const labelHalfWidth = 78;
const labelTop = 59;
const labelBottom = 21;

/**
 * Which labels show, for anchor points in visiting order (selected node first): a point must lie
 * within the area clear of the host's edges, and a label other than the selected node's must not
 * overlap a box placed before it. `points[i]` is {x, y} or null; answers one boolean per point.
 */
export function placeLabels(points, width, height, selectedIndex = -1) {
  const placed = [];
  return points.map((point, index) => {
    if (!point) return false;
    if (!(point.x > 18 && point.x < width - 18 && point.y > 40 && point.y < height - 12)) return false;
    const box = { left: point.x - labelHalfWidth, right: point.x + labelHalfWidth, top: point.y - labelTop, bottom: point.y - labelBottom };
    if (index !== selectedIndex) {
      for (const other of placed) {
        if (box.left < other.right && other.left < box.right && box.top < other.bottom && other.top < box.bottom) return false;
      }
    }
    placed.push(box);
    return true;
  });
}
