// The camera motion's arithmetic, free of the page: easing curves, the view model of a snapshot
// ({center, span}: span is the height of the world visible at the centre), the plan of an
// animated transition between two views (direct, or out through a wide context view and in
// again), and the 2D and 3D framings of the whole graph and of one selected item.

import { Quaternion, Vector3 } from 'three';
import { bounds, halfFieldOfView } from './scene-math.js';

/** Linear interpolation from a to b. */
export function lerp(a, b, t) {
  return a + (b - a) * t;
}

/** The smooth step t·t·(3 − 2t): slow at both ends. */
export function smoothstep(t) {
  return t * t * (3 - 2 * t);
}

/** The easing of short motions: 1 − (1 − t)³, fast at first and settling gently. */
export function easeOutCubic(t) {
  return 1 - (1 - t) ** 3;
}

/**
 * The view model of a snapshot for a host of `width` × `height`: a 2D snapshot's centre is the
 * world point in the middle of the host it was taken in; a 3D snapshot's is its target, and its
 * span follows from the camera distance and the field of view.
 */
export function viewModel(snapshot, width, height, fov) {
  if (snapshot.mode === '3d' && snapshot.camera && snapshot.target) {
    const { camera, target } = snapshot;
    const distance = Math.hypot(camera.x - target.x, camera.y - target.y, camera.z - target.z);
    return { center: { ...target }, span: distance * 2 * Math.tan(halfFieldOfView(fov)) };
  }
  const { x, y, k } = snapshot.viewport;
  return {
    center: { x: ((snapshot.width || width) / 2 - x) / k, y: ((snapshot.height || height) / 2 - y) / k, z: 0 },
    span: height / k,
  };
}

/** The view between a and b at t: centres linearly, spans at a steady zoom rate. */
export function interpolateView(a, b, t) {
  return {
    center: { x: lerp(a.center.x, b.center.x, t), y: lerp(a.center.y, b.center.y, t), z: lerp(a.center.z, b.center.z, t) },
    span: Math.exp(lerp(Math.log(a.span), Math.log(b.span), t)),
  };
}

/**
 * The transition from view model `from` to `to` for a host of aspect width / height: its
 * duration in ms (0 when nothing moves) and `at(t)`, the view at progress t. A far move, or one
 * `viaContext`, pulls out to a context view holding both, pauses there, and moves in again.
 */
export function planViewTransition(from, to, aspect, viaContext = false) {
  const d = {
    x: Math.abs(to.center.x - from.center.x),
    y: Math.abs(to.center.y - from.center.y),
    z: Math.abs(to.center.z - from.center.z),
  };
  const distance = Math.hypot(d.x, d.y, d.z);
  const same = distance < to.span / 1000 && Math.abs(Math.log(from.span / to.span)) < 0.001;
  const wide = viaContext || distance > 0.65 * Math.min(from.span, to.span);
  const context = {
    center: {
      x: (from.center.x + to.center.x) / 2,
      y: (from.center.y + to.center.y) / 2,
      z: (from.center.z + to.center.z) / 2,
    },
    span:
      Math.max(from.span, to.span, (d.x / Math.max(0.1, aspect)) * 1.5, d.y * 1.5, d.z * 1.5) * (viaContext ? 1.12 : 1),
  };
  let duration = 650;
  if (same && !viaContext) duration = 0;
  else if (wide) duration = 1100;
  function at(t) {
    if (t >= 1) return to;
    if (t <= 0) return from;
    if (!wide) return interpolateView(from, to, smoothstep(t));
    if (t < 0.4) return interpolateView(from, context, smoothstep(t / 0.4));
    if (t < 0.52) return context;
    return interpolateView(context, to, smoothstep((t - 0.52) / 0.48));
  }
  return { duration, at, wide, context };
}

/** The 2D viewport that shows view model `view` in a host of `width` × `height`. */
export function viewportForView(view, width, height) {
  const k = height / view.span;
  return { x: width / 2 - view.center.x * k, y: height / 2 - view.center.y * k, k };
}

/**
 * A snapshot's 2D viewport for the current host: moved by half the change of host size since
 * the snapshot, so that its centre stays in the middle.
 */
export function recentredViewport(snapshot, width, height) {
  const { x, y, k } = snapshot.viewport;
  return { x: x + (width - (snapshot.width || width)) / 2, y: y + (height - (snapshot.height || height)) / 2, k };
}

/** The 2D viewport of the whole graph's overview: the points' box centred, at most scale 1.32. */
export function overviewViewport(points, width, height) {
  const { low, high, centre } = bounds(points, ['x', 'y']);
  const k = Math.min(
    1.32,
    Math.max(1, width - 100) / (high.x - low.x + 180),
    Math.max(1, height - 100) / (high.y - low.y + 140),
  );
  return { x: width / 2 - centre.x * k, y: height / 2 - centre.y * k, k };
}

/**
 * The free area (width, height) around the host's centre that the preview overlay of `layout`
 * leaves: side by side it keeps clear of the hub and cards across, else above and below.
 */
export function freeArea(layout, width, height) {
  const pieces = [...layout.cards, layout.previous, layout.next].filter(Boolean);
  const hub = layout.header;
  const reserveX = Math.max(hub.x + hub.width, ...pieces.map((piece) => width - piece.x)) + 24;
  const reserveY = Math.max(hub.y + hub.height, ...pieces.map((piece) => height - piece.y)) + 24;
  if (layout.sideBySide) return { width: Math.max(100, width - 2 * reserveX), height: Math.max(100, height - 100) };
  return { width: Math.max(100, width - 64), height: Math.max(100, height - 2 * reserveY) };
}

/**
 * The 2D viewport that frames a selected item in the free area: `middle` is the item's midpoint,
 * `reach` {x, y} the distance between its end nodes (0 for a node), `size` the larger node size.
 */
export function selectionViewport(middle, reach, size, free, width, height) {
  const k = Math.min(
    1.55,
    free.width / (Math.abs(reach.x) + 2 * size + 140),
    free.height / (Math.abs(reach.y) + 2 * size + 100),
  );
  return { x: width / 2 - middle.x * k, y: height / 2 - middle.y * k, k };
}

/** The 3D camera distance that frames an item of end-node distance `reach` in the free area. */
export function selectionDistance(reach, size, free, height, fov) {
  const radius = reach / 2 + size + 65;
  const half = halfFieldOfView(fov);
  return Math.max(height / 1.55, (radius * 2 * height) / Math.min(free.width, free.height)) / (2 * Math.tan(half)) + radius;
}

const forward = new Vector3(0, 0, 1);

/**
 * The viewing direction part way (e from 0 to 1) between two unit directions: (0, 0, 1) turned by
 * the spherical interpolation of the rotations that turn (0, 0, 1) into each of them.
 */
export function turnedDirection(from, to, e) {
  const start = new Quaternion().setFromUnitVectors(forward, new Vector3(from.x, from.y, from.z));
  const end = new Quaternion().setFromUnitVectors(forward, new Vector3(to.x, to.y, to.z));
  const turned = forward.clone().applyQuaternion(start.slerp(end, e));
  return { x: turned.x, y: turned.y, z: turned.z };
}

/** The up vector part way between two: linear, normalised, or null when too short to use. */
export function blendedUp(from, to, e) {
  const up = { x: lerp(from.x, to.x, e), y: lerp(from.y, to.y, e), z: lerp(from.z, to.z, e) };
  const squared = up.x * up.x + up.y * up.y + up.z * up.z;
  if (!(squared > 0.0001)) return null;
  const length = Math.sqrt(squared);
  return { x: up.x / length, y: up.y / length, z: up.z / length };
}
