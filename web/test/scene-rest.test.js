// The 3D scene's rest: it keeps drawing while its layout ticks, its camera moves or it was woken
// lately, pauses its loop once nothing moves, and starts again, in the next frame, on input, a
// restored WebGL context, a wake or a texture's arrival. The scene, the clock and the animation
// frames are stand-ins.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { restScene, settleMs, wakeScene, wakeScenes } from '../shared/view/scene-rest.js';

function fakeScene() {
  const matrix = { elements: Array.from({ length: 16 }, (_, at) => (at % 5 === 0 ? 1 : 0)) };
  const scene = {
    running: true,
    draws: 0,
    tick: null,
    onEngineTick(callback) {
      this.tick = callback;
      return this;
    },
    camera: () => ({ matrixWorld: matrix, updateMatrixWorld() {} }),
    pauseAnimation() {
      this.running = false;
    },
    resumeAnimation() {
      this.running = true;
    },
    matrix,
  };
  return scene;
}

function fakePage() {
  let now = 0;
  let queued = new Map();
  let id = 0;
  const listeners = new Map();
  return {
    clock: () => now,
    frames: {
      requestAnimationFrame(callback) {
        queued.set((id += 1), callback);
        return id;
      },
      cancelAnimationFrame(frame) {
        queued.delete(frame);
      },
    },
    element: {
      addEventListener(type, listener, { signal }) {
        listeners.set(type, listener);
        signal.addEventListener('abort', () => listeners.delete(type));
      },
    },
    /** Runs one animation frame 16 ms later; answers whether any callback ran. */
    frame(scene) {
      now += 16;
      const due = queued;
      queued = new Map();
      if (scene?.running) scene.draws += 1;
      for (const callback of due.values()) callback();
      return due.size > 0;
    },
    idle(ms) {
      now += ms;
    },
    input(type) {
      listeners.get(type)?.();
    },
    get listening() {
      return listeners.size;
    },
  };
}

function settle(page, scene, limit = 500) {
  let frames = 0;
  while (page.frame(scene) && frames < limit) frames += 1;
  return frames;
}

test('the scene rests once nothing moves and wakes on input, a wake or a texture', () => {
  const scene = fakeScene();
  const page = fakePage();
  let passes = 0;
  const rest = restScene(scene, { pass: () => (passes += 1), element: page.element, clock: page.clock, frames: page.frames });
  assert.equal(passes, 1, 'the first pass runs at once');

  // The layout ticks for a while after the settling time: the scene draws until it stops.
  let ticks = 200;
  const ticking = { ...page, frame: (s) => (ticks-- > 0 && scene.tick(), page.frame(s)) };
  const frames = settle(ticking, scene);
  assert.ok(frames >= 200 && frames < 200 + settleMs / 16, `${frames} frames`);
  assert.equal(rest.resting, true);
  assert.equal(scene.running, false, 'the library loop is paused');
  const drawn = scene.draws;
  page.idle(10_000);
  assert.equal(page.frame(scene), false, 'no frame is asked for at rest');
  assert.equal(scene.draws, drawn);

  const wakes = [() => page.input('pointermove'), () => page.input('wheel'), () => page.input('webglcontextrestored'), () => wakeScene(scene), () => wakeScenes()];
  for (const wake of wakes) {
    wake();
    assert.equal(scene.running, false, 'the loop resumes in the next frame, not inside the event');
    assert.equal(page.frame(scene), true);
    assert.equal(scene.running, true);
    const after = settle(page, scene);
    assert.ok(after >= settleMs / 16 - 2 && after <= settleMs / 16 + 2, `${after} frames after a wake`);
    assert.equal(rest.resting, true);
  }

  // A camera that keeps moving keeps the scene drawing; a rounding step does not.
  wakeScene(scene);
  for (let at = 0; at < 150; at += 1) {
    scene.matrix.elements[12] += 0.5;
    assert.equal(page.frame(scene), true);
  }
  scene.matrix.elements[12] *= 1 + 1e-13;
  assert.equal(settle(page, scene) <= 2, true);
  assert.equal(rest.resting, true);

  rest.stop();
  assert.equal(page.listening, 0);
  wakeScene(scene);
  wakeScenes();
  assert.equal(page.frame(scene), false, 'a stopped scene is not woken again');
});
