// The 3D scene draws only while something in it can change. Left alone, the library draws every
// animation frame for as long as the scene exists, a full WebGL frame of the whole graph even when
// nothing moves. Here its frame loop, and the label pass that follows it, pauses once the force
// layout has cooled, the camera has stood still for a frame and nothing has woken the scene for a
// short while; the last frame stays on screen, so the picture at rest is the same. Whatever can
// change the picture wakes it: pointer and wheel input on the scene (orbit, zoom, hover, node
// drags), new data or new looks, a camera placement (fits, zooms, camera motion, plan steps), a
// resize, a sprite's texture arriving, and a WebGL context given back after it was lost (the
// canvas is blank until the scene draws again).
// Offers: restScene, wakeScene, wakeScenes.

// How long the scene keeps drawing after it was last woken, and in at least how many frames however
// slowly they come: enough for the library's deferred update after new data or looks, its hover
// test after a pointer move and a first layout tick. What moves on after that (the layout, the
// camera in a fit or a glide) keeps it drawing by itself.
export const settleMs = 250;
const settleFrames = 3;

const restOf = new WeakMap();
const live = new Set();

/**
 * Runs `pass` (the label pass) on every frame the scene draws and pauses the scene's own loop when
 * nothing moves. `element` is the scene's host, whose pointer and wheel input, and its canvas's
 * restored WebGL context, wake it. `due()` tells whether a change of the picture is already
 * scheduled (such as a fit): the scene waits for it without drawing but is not at rest until it
 * has come. Answers { wake, stop, get resting }. `clock` and `frames` stand in for the page's in
 * tests.
 */
export function restScene(scene, { pass, element, due = () => false, clock = () => performance.now(), frames = globalThis }) {
  let wokenAt = clock();
  let framesSinceWake = 0;
  let layoutMoved = true;
  let resting = false;
  let pending = 0;
  const pose = new Float64Array(16).fill(Number.NaN);
  const input = new AbortController();

  scene.onEngineTick(() => {
    layoutMoved = true;
  });

  // The orbit controls derive the camera's pose again on every frame, which can move it by a
  // rounding step: only a larger change is a movement.
  function cameraMoved() {
    const camera = scene.camera();
    camera.updateMatrixWorld();
    const now = camera.matrixWorld.elements;
    let moved = false;
    for (let at = 0; at < 16; at += 1) {
      if (!(Math.abs(now[at] - pose[at]) <= 1e-9 * (1 + Math.abs(now[at])))) moved = true;
      pose[at] = now[at];
    }
    return moved;
  }

  function frame() {
    pending = 0;
    pass();
    framesSinceWake += 1;
    const moving = cameraMoved() || layoutMoved || clock() - wokenAt < settleMs || framesSinceWake < settleFrames;
    layoutMoved = false;
    if (moving) {
      pending = frames.requestAnimationFrame(frame);
      return;
    }
    resting = true;
    scene.pauseAnimation();
  }

  // The scene's loop restarts inside an animation frame, which draws at once, then the pass.
  function resume() {
    scene.resumeAnimation();
    frame();
  }

  const rest = {
    wake() {
      wokenAt = clock();
      framesSinceWake = 0;
      if (!resting) return;
      resting = false;
      pending = frames.requestAnimationFrame(resume);
    },
    stop() {
      frames.cancelAnimationFrame(pending);
      pending = 0;
      input.abort();
      live.delete(rest);
      restOf.delete(scene);
    },
    get resting() {
      return resting && !due();
    },
  };
  // Taken in the capture phase: the canvas's context events reach the host only on their way down.
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'wheel', 'webglcontextrestored']) {
    element?.addEventListener(type, rest.wake, { capture: true, passive: true, signal: input.signal });
  }
  restOf.set(scene, rest);
  live.add(rest);
  frame();
  return rest;
}

/** Wakes the scene if it rests (a scene made without restScene always draws). */
export function wakeScene(scene) {
  restOf.get(scene)?.wake();
}

/** Wakes every live scene: for what is shared between scenes, such as a texture that arrived. */
export function wakeScenes() {
  for (const rest of live) rest.wake();
}
