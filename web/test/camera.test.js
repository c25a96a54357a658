// The pure pieces of the 3D view and of camera motion: colour blending toward the scene, the 3D
// start layout and depth hash, dimming weights, sphere framing, label placement, easing and
// interpolation, transition plans, view models and the 2D and 3D framings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blend3DColor } from '../shared/view/colour.js';
import { createTextureShare } from '../shared/view/scene3d-objects.js';
import {
  depthHash,
  framingDistance,
  layoutNode3d,
  layoutTicks,
  linkWeight,
  nodeWeight,
  placeLabels,
  screenPoint,
  sphereFraming,
  unitDirection,
} from '../shared/view/scene-math.js';
import {
  blendedUp,
  easeOutCubic,
  freeArea,
  interpolateView,
  lerp,
  overviewViewport,
  planViewTransition,
  recentredViewport,
  selectionDistance,
  selectionViewport,
  smoothstep,
  turnedDirection,
  viewModel,
  viewportForView,
} from '../shared/view/camera-math.js';
import { previewLayout } from '../shared/view/preview-layout.js';

const close = (actual, expected, what, epsilon = 1e-9) =>
  assert.ok(Math.abs(actual - expected) <= epsilon, `${what}: ${actual} is not ${expected}`);
const closePoint = (actual, expected, what, epsilon = 1e-9) => {
  for (const axis of Object.keys(expected)) close(actual[axis], expected[axis], `${what}.${axis}`, epsilon);
};

test('colours blend toward the scene background, rounding halves up', () => {
  const cases = [
    ['#000000', 0.5, '#7a7d7e'],
    ['#ABCDEF', 1, '#abcdef'],
    ['#ffffff', 0, '#f3f9fc'],
    ['#efa560', 0.12, '#f3efe9'],
    ['#000000', 0.2, '#c2c7ca'],
  ];
  for (const [colour, weight, blended] of cases) assert.equal(blend3DColor(colour, weight), blended, `${colour} at ${weight}`);
});

test('3D start points: saved point pinned, else the 2D point with a hashed depth, else the spiral', () => {
  assert.equal(depthHash('a'), 32);
  assert.equal(depthHash('ab'), 50);
  assert.equal(depthHash('x'.repeat(400)), 0, 'an id that overflows the fold still gets a depth');
  for (const id of ['n0', 'node-with-a-long-id', 'é😀']) assert.ok(depthHash(id) >= -65 && depthHash(id) <= 64, id);

  const node = { id: 'ab', label: 'Ab', typeId: 't', notes: 'not copied' };
  assert.deepEqual(layoutNode3d(node, 3, { x: 1, y: 2, z: 3 }, { x: 9, y: 9 }), {
    id: 'ab', label: 'Ab', typeId: 't', x: 1, y: 2, z: 3, fx: 1, fy: 2, fz: 3,
  });
  assert.deepEqual(layoutNode3d(node, 3, undefined, { x: 9, y: -4 }), { id: 'ab', label: 'Ab', typeId: 't', x: 9, y: -4, z: 50 });
  const spiral = layoutNode3d(node, 2, undefined, undefined);
  assert.deepEqual([spiral.x, spiral.y, spiral.fx], [Math.cos(4.8) * 130, Math.sin(4.8) * 110, undefined]);
});

test('the 3D layout runs no tick when every node stands at a kept point, else until it cools', () => {
  const node = (id) => ({ id, label: id, typeId: 't' });
  const kept = layoutNode3d(node('a'), 0, { x: 1, y: 2, z: 3 }, undefined);
  const fresh = layoutNode3d(node('b'), 1, undefined, { x: 4, y: 5 });
  assert.equal(layoutTicks([kept, { ...kept, id: 'c' }]), 0);
  assert.equal(layoutTicks([kept, fresh]), Infinity);
  assert.equal(layoutTicks([fresh]), Infinity);
  assert.equal(layoutTicks([]), Infinity);
});

test('dimming weights of nodes and links', () => {
  assert.deepEqual([nodeWeight(false, true), nodeWeight(true, false), nodeWeight(true, true)], [0.12, 0.17, 1]);
  assert.deepEqual(
    [linkWeight(false, true, true), linkWeight(true, false, true), linkWeight(true, true, true), linkWeight(true, true, false)],
    [0.08, 0.16, 1, 0.82],
  );
});

test('framing a sphere of nodes: the distance fills the narrower field of view', () => {
  // A 50° field in a square host: the half angle is 25°, so D = R / sin 25° × 1.12.
  close(framingDistance(100, 50, 600, 600), (100 / Math.sin((25 * Math.PI) / 180)) * 1.12, 'square');
  // A tall host narrows the horizontal field: b = atan(tan 25° × 300 / 600).
  const b = Math.atan(Math.tan((25 * Math.PI) / 180) * 0.5);
  close(framingDistance(100, undefined, 300, 600), (100 / Math.sin(b)) * 1.12, 'tall, default field');
  const points = [{ x: -10, y: 0, z: 0 }, { x: 10, y: 0, z: 0 }, { x: 0, y: 40, z: Number.NaN }];
  const framing = sphereFraming(points, 35, 50, 600, 600);
  assert.deepEqual(framing.centre, { x: 0, y: 0, z: 0 });
  close(framing.distance, framingDistance(85, 50, 600, 600), 'small spheres count as radius 50');
  assert.equal(sphereFraming([], 35, 50, 600, 600), null);
  assert.deepEqual(unitDirection({ x: 1, y: 1, z: 1 }, { x: 1, y: 1, z: 1 }), { x: 0, y: 0, z: 1 });
  assert.deepEqual(unitDirection({ x: 0, y: 0, z: 0 }, { x: 0, y: 3, z: 4 }), { x: 0, y: 0.6, z: 0.8 });
});

test('projected points become host pixels; depths outside −1..1 have none', () => {
  assert.deepEqual(screenPoint({ x: 0, y: 0, z: 0.5 }, 800, 600), { x: 400, y: 300 });
  assert.deepEqual(screenPoint({ x: -1, y: 1, z: -1 }, 800, 600), { x: 0, y: 0 });
  assert.equal(screenPoint({ x: 0, y: 0, z: 1.01 }, 800, 600), null);
  assert.equal(screenPoint({ x: Number.NaN, y: 0, z: 0 }, 800, 600), null);
});

test('labels: inside the area clear of the edges, one per free box, the selected one always', () => {
  const W = 800;
  const H = 600;
  const edgeCases = [
    [{ x: 18, y: 300 }, false],
    [{ x: 19, y: 300 }, true],
    [{ x: 782, y: 300 }, false],
    [{ x: 781, y: 300 }, true],
    [{ x: 400, y: 40 }, false],
    [{ x: 400, y: 41 }, true],
    [{ x: 400, y: 588 }, false],
    [{ x: 400, y: 587 }, true],
    [null, false],
  ];
  for (const [point, shown] of edgeCases) assert.deepEqual(placeLabels([point], W, H), [shown], JSON.stringify(point));
  // Boxes are 156 × 38: 155 px apart across overlap, 156 apart do not; 38 apart down do not.
  assert.deepEqual(placeLabels([{ x: 300, y: 300 }, { x: 455, y: 300 }, { x: 612, y: 300 }], W, H), [true, false, true]);
  assert.deepEqual(placeLabels([{ x: 300, y: 300 }, { x: 300, y: 338 }, { x: 300, y: 337 }], W, H), [true, true, false]);
  // The selected node is visited first and placed even over an earlier box.
  assert.deepEqual(placeLabels([{ x: 300, y: 300 }, { x: 310, y: 300 }], W, H, 0), [true, false]);
  assert.deepEqual(placeLabels([{ x: 300, y: 300 }, { x: 310, y: 300 }], W, H, 1), [true, true]);
});

test('easing curves and interpolation', () => {
  assert.deepEqual([0, 0.25, 0.5, 1].map(smoothstep), [0, 0.15625, 0.5, 1]);
  assert.deepEqual([0, 0.5, 1].map(easeOutCubic), [0, 0.875, 1]);
  assert.equal(lerp(2, 6, 0.25), 3);
  const a = { center: { x: 0, y: 0, z: 0 }, span: 100 };
  const b = { center: { x: 10, y: -20, z: 4 }, span: 400 };
  const middle = interpolateView(a, b, 0.5);
  assert.deepEqual(middle.center, { x: 5, y: -10, z: 2 });
  close(middle.span, 200, 'the span zooms at a steady rate (geometric middle)');
});

test('transition plans: none when nothing moves, direct when near, through a wide view when far', () => {
  const here = { center: { x: 0, y: 0, z: 0 }, span: 500 };
  const same = planViewTransition(here, { center: { x: 0.1, y: 0, z: 0 }, span: 500 }, 1.5);
  assert.equal(same.duration, 0);
  assert.equal(planViewTransition(here, here, 1.5, true).duration, 1100, 'via the context view it always animates');

  const near = { center: { x: 100, y: 0, z: 0 }, span: 400 };
  const direct = planViewTransition(here, near, 1.5);
  assert.equal(direct.duration, 650);
  assert.equal(direct.at(0), here);
  assert.equal(direct.at(1), near);
  assert.deepEqual(direct.at(0.5), interpolateView(here, near, 0.5));

  const far = { center: { x: 600, y: 90, z: 0 }, span: 300 };
  const wide = planViewTransition(here, far, 2);
  assert.equal(wide.duration, 1100);
  // The context view holds both: max(500, 300, 600 / 2 × 1.5, 90 × 1.5) = 500 wide, centred between.
  assert.deepEqual(wide.at(0.4), { center: { x: 300, y: 45, z: 0 }, span: 500 });
  assert.deepEqual(wide.at(0.5), wide.at(0.4), 'it pauses at the wide view from 40 % to 52 %');
  assert.deepEqual(wide.at(0.2), interpolateView(here, wide.at(0.4), 0.5));
  const late = wide.at(0.76);
  closePoint(late.center, interpolateView(wide.at(0.4), far, 0.5).center, 'coming in');
  const context = planViewTransition(here, far, 2, true).at(0.45);
  close(context.span, 500 * 1.12, 'a context visit widens by 12 %');
});

test('view models: 2D from the viewport and host, 3D from the camera and target', () => {
  const flat = { mode: '2d', viewport: { x: 100, y: 50, k: 2 }, width: 800, height: 600 };
  assert.deepEqual(viewModel(flat, 1000, 600, 50), { center: { x: 150, y: 125, z: 0 }, span: 300 });
  // Back to the same viewport through the model, in the same host.
  assert.deepEqual(viewportForView(viewModel(flat, 800, 600), 800, 600), flat.viewport);
  const deep = { mode: '3d', viewport: flat.viewport, camera: { x: 0, y: 0, z: 200 }, target: { x: 0, y: 0, z: 0 } };
  const model = viewModel(deep, 800, 600, 90);
  assert.deepEqual(model.center, { x: 0, y: 0, z: 0 });
  close(model.span, 400, 'a 90° field sees twice the distance');
  // The end of a 2D move keeps its centre in the middle of a host that grew by 200 × 100.
  assert.deepEqual(recentredViewport(flat, 1000, 700), { x: 200, y: 100, k: 2 });
});

test('2D framings: the overview of one node and the selection beside the overlay', () => {
  const W = 1200;
  const H = 800;
  const single = overviewViewport([{ x: 40, y: -30 }], W, H);
  const k = Math.min(1.32, (W - 100) / 180, (H - 100) / 140);
  assert.deepEqual(single, { x: W / 2 - 40 * k, y: H / 2 + 30 * k, k });

  // Side by side (W ≥ 800): one attachment, no notes, the card at the bottom right.
  const layout = previewLayout(W, H, 1, 0, false);
  const free = freeArea(layout, W, H);
  const reserveX = Math.max(layout.header.x + layout.header.width, W - layout.cards[0].x) + 24;
  assert.deepEqual(free, { width: Math.max(100, W - 2 * reserveX), height: H - 100 });
  const framed = selectionViewport({ x: 10, y: 20 }, { x: 0, y: 0 }, 20, free, W, H);
  assert.equal(framed.k, Math.min(1.55, free.width / 180, free.height / 140));
  assert.deepEqual([framed.x, framed.y], [W / 2 - 10 * framed.k, H / 2 - 20 * framed.k]);
  // Stacked (narrow host): the free height keeps clear of hub and cards above and below.
  const narrow = previewLayout(600, 800, 1, 0, true);
  const stacked = freeArea(narrow, 600, 800);
  assert.equal(stacked.width, 536);
  const reserveY = Math.max(narrow.header.y + narrow.header.height, 800 - narrow.cards[0].y) + 24;
  assert.equal(stacked.height, Math.max(100, 800 - 2 * reserveY));
});

test('3D framing of a selection and the turn between two viewing directions', () => {
  const free = { width: 400, height: 500 };
  const a = (50 * Math.PI) / 360;
  const r = 30 / 2 + 20 + 65;
  close(selectionDistance(30, 20, free, 800, 50), Math.max(800 / 1.55, (r * 2 * 800) / 400) / (2 * Math.tan(a)) + r, 'distance');

  const front = { x: 0, y: 0, z: 1 };
  const side = { x: 1, y: 0, z: 0 };
  closePoint(turnedDirection(front, side, 0), front, 'start');
  closePoint(turnedDirection(front, side, 1), side, 'end');
  closePoint(turnedDirection(front, side, 0.5), { x: Math.SQRT1_2, y: 0, z: Math.SQRT1_2 }, 'half way turns by half the angle');
  closePoint(blendedUp({ x: 0, y: 1, z: 0 }, { x: 1, y: 0, z: 0 }, 0.5), { x: Math.SQRT1_2, y: Math.SQRT1_2, z: 0 }, 'up');
  assert.equal(blendedUp({ x: 0, y: 1, z: 0 }, { x: 0, y: -1, z: 0 }, 0.5), null, 'opposite ups cancel out');
});

test('sprites of one icon or picture share one texture, released with its last user', () => {
  const loaded = [];
  const share = createTextureShare((url) => {
    const texture = { url, disposed: 0, dispose() { this.disposed += 1; } };
    loaded.push(texture);
    return texture;
  });
  const icons = Array.from({ length: 1000 }, () => share.take('data:icon-user'));
  const picture = share.take('data:image/png;base64,AAAA');
  assert.equal(loaded.length, 2);
  assert.ok(icons.every((texture) => texture === icons[0]));
  assert.equal(share.size, 2);

  for (const texture of icons.slice(1)) share.give(texture);
  assert.equal(icons[0].disposed, 0, 'still used by one sprite');
  share.give(icons[0]);
  assert.equal(icons[0].disposed, 1);
  assert.equal(picture.disposed, 0);
  assert.equal(share.size, 1);

  const again = share.take('data:icon-user');
  assert.notEqual(again, icons[0], 'a released texture is never handed out again');
  assert.equal(loaded.length, 3);
});
