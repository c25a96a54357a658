// Camera motion of both views: the short pan that brings a new selection to the centre, view
// snapshots that plan navigation remembers and returns to, and animated transitions between two
// views. One motion runs at a time; touching the view, leaving the page and assigning a new graph
// or selection cancel it at once; users who ask for reduced motion get jumps.
// Offers: selectedScreenPoint, revealSelection, cancelFocusMotion, captureNavigationView,
// rememberNavigationView, restoreNavigationView, returnToNavigationView, and for plan navigation
// overviewView, selectionView, animateToView and viewTransitionRunning.

import {
  blendedUp,
  easeOutCubic,
  planViewTransition,
  recentredViewport,
  smoothstep,
  turnedDirection,
  viewModel,
  viewportForView,
} from './camera-math.js';
import { bindHostResize } from './host-resize.js';
import { cameraFov, controlsTarget, placeCamera, projectToHost } from './scene-access.js';
import { alongDirection, halfFieldOfView, unitDirection } from './scene-math.js';
import { createSnapshots, itemEnds, midpoint } from './snapshots.js';

const revealDurationMs = 450;

/** Runs `effect` after whatever already runs when the state key is assigned. */
function alsoOnAssign(onAssign, key, effect) {
  const previous = onAssign[key];
  onAssign[key] = previous
    ? (value) => {
        previous(value);
        effect(value);
      }
    : effect;
}

/** The camera motion operations over the engine's context; binds the cancelling listeners. */
export function createCameraMotion(context) {
  const { state, ops, onAssign, page = globalThis.document } = context;
  const pageWindow = page.defaultView ?? globalThis;
  // The running motion: its pending frame, the generation that every cancellation raises,
  // whether an animated transition runs and whether the selection's reveal easing runs.
  const motion = { frame: 0, generation: 0, transition: false, revealing: false };
  const host = () => page.getElementById('graph-host');
  const hostSize = () => ({ width: host()?.clientWidth ?? 0, height: host()?.clientHeight ?? 0 });
  const motionWanted = () => pageWindow.matchMedia?.('(prefers-reduced-motion: no-preference)')?.matches === true;

  function cancelFocusMotion() {
    if (motion.frame) pageWindow.cancelAnimationFrame(motion.frame);
    motion.frame = 0;
    motion.generation += 1;
    motion.transition = false;
    motion.revealing = false;
  }

  const snapshots = createSnapshots(context, { cancelMotion: cancelFocusMotion, hostSize });
  const { captureNavigationView, restoreNavigationView, holdLayout } = snapshots;

  /** Runs step(e) for e easing from 0 to 1 over 450 ms of frames, or step(1) at once. */
  function easeMotion(step) {
    cancelFocusMotion();
    if (!motionWanted()) {
      step(1);
      return;
    }
    step(0);
    const started = pageWindow.performance.now();
    const frame = () => {
      const t = Math.min(1, Math.max(0, pageWindow.performance.now() - started) / revealDurationMs);
      motion.frame = t < 1 ? pageWindow.requestAnimationFrame(frame) : 0;
      step(easeOutCubic(t));
    };
    motion.frame = pageWindow.requestAnimationFrame(frame);
  }

  function selectedScreenPoint() {
    const ends = itemEnds(state, state.selection, ops.selectedItem());
    if (!ends) return null;
    const middle = midpoint(ends);
    if (state.viewMode !== '3d') {
      const { x, y, k } = state.viewport;
      return { x: middle.x * k + x, y: middle.y * k + y };
    }
    const scene = state.graph3d;
    if (!scene) return null;
    const camera = scene.camera();
    camera.updateMatrixWorld();
    const { width, height } = hostSize();
    return projectToHost(camera, middle, width, height);
  }

  function revealSelection() {
    const item = ops.selectedItem();
    if (!item) return;
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    const { width, height } = hostSize();
    if (width === 0 || height === 0) return;
    holdLayout();
    if (state.viewMode !== '3d') {
      const point = selectedScreenPoint();
      if (!point) return;
      const start = { ...state.viewport };
      const shift = { x: width / 2 - point.x, y: height / 2 - point.y };
      easeMotion((e) => {
        motion.revealing = e < 1;
        state.viewport = { x: start.x + shift.x * e, y: start.y + shift.y * e, k: start.k };
        ops.applyViewport();
      });
      return;
    }
    const scene = state.graph3d;
    const ends = itemEnds(state, state.selection, item);
    if (!scene || !ends) return;
    const middle = midpoint(ends);
    if (![middle.x, middle.y, middle.z].every(Number.isFinite)) return;
    const camera = { ...scene.camera().position };
    const target = controlsTarget(scene);
    const travel = { x: middle.x - target.x, y: middle.y - target.y, z: middle.z - target.z };
    easeMotion((e) => {
      motion.revealing = e < 1;
      placeCamera(scene, alongDirection(camera, travel, e), alongDirection(target, travel, e));
      ops.positionPreview();
    });
  }

  function rememberNavigationView() {
    if (state.navigationView) return;
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    state.simulation?.stop();
    ops.captureLayout();
    state.navigationView = captureNavigationView();
  }

  function animateToView(snapshot, { viaContext = false, onComplete } = {}) {
    cancelFocusMotion();
    const complete = () => onComplete?.();
    if (!snapshot) {
      complete();
      return;
    }
    if (snapshot.mode !== state.viewMode) {
      restoreNavigationView(snapshot);
      complete();
      return;
    }
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    const start = captureNavigationView();
    const { width, height } = start;
    if (width === 0 || height === 0) {
      restoreNavigationView(snapshot);
      complete();
      return;
    }
    const scene = state.viewMode === '3d' ? state.graph3d : null;
    if (state.viewMode === '3d' && !(scene && start.camera && snapshot.camera)) {
      complete();
      return;
    }

    const fov = scene ? cameraFov(scene) : 50;
    const plan = planViewTransition(viewModel(start, width, height, fov), viewModel(snapshot, width, height, fov), width / height, viaContext);
    const directions = scene && [unitDirection(start.target, start.camera), unitDirection(snapshot.target, snapshot.camera)];

    function applyEnd() {
      if (scene) placeCamera(scene, snapshot.camera, snapshot.target, snapshot.up);
      else {
        state.viewport = recentredViewport(snapshot, width, height);
        ops.applyViewport();
      }
      ops.positionPreview();
    }

    function apply(t) {
      if (t >= 1) {
        applyEnd();
        return;
      }
      const view = plan.at(t);
      if (!scene) {
        state.viewport = viewportForView(view, width, height);
        ops.applyViewport();
        return;
      }
      const distance = view.span / (2 * Math.tan(halfFieldOfView(fov)));
      const e = smoothstep(t);
      const direction = turnedDirection(directions[0], directions[1], e);
      const up = blendedUp(start.up ?? scene.camera().up, snapshot.up ?? scene.camera().up, e);
      placeCamera(scene, alongDirection(view.center, direction, distance), view.center, up);
      ops.positionPreview();
    }

    function finish() {
      motion.frame = 0;
      motion.transition = false;
      complete();
    }

    if (plan.duration === 0 || !motionWanted()) {
      applyEnd();
      finish();
      return;
    }
    motion.transition = true;
    const generation = motion.generation;
    const started = pageWindow.performance.now();
    const frame = () => {
      if (generation !== motion.generation) return;
      const t = Math.min(1, Math.max(0, pageWindow.performance.now() - started) / plan.duration);
      apply(t);
      if (t < 1) motion.frame = pageWindow.requestAnimationFrame(frame);
      else finish();
    };
    motion.frame = pageWindow.requestAnimationFrame(frame);
  }

  function returnToNavigationView({ animate = false, clear = true } = {}) {
    state.navigationOverview = null;
    ops.setSelection(null, null);
    const view = state.navigationView;
    if (clear) state.navigationView = null;
    if (animate && view) animateToView(view);
    else restoreNavigationView(view);
  }

  // The user touching either picture, or leaving the page, stops the camera where it is.
  for (const id of ['graph-svg', 'graph-3d']) {
    const element = page.getElementById(id);
    element?.addEventListener('pointerdown', cancelFocusMotion, { capture: true });
    element?.addEventListener('wheel', cancelFocusMotion, { capture: true, passive: true });
  }
  pageWindow.addEventListener?.('pagehide', cancelFocusMotion);
  pageWindow.addEventListener?.('blur', cancelFocusMotion);
  alsoOnAssign(onAssign, 'graph', cancelFocusMotion);
  alsoOnAssign(onAssign, 'selection', cancelFocusMotion);

  const operations = {
    selectedScreenPoint,
    revealSelection,
    cancelFocusMotion,
    captureNavigationView,
    rememberNavigationView,
    restoreNavigationView,
    returnToNavigationView,
    overviewView: snapshots.overviewView,
    selectionView: snapshots.selectionView,
    animateToView,
    viewTransitionRunning: () => motion.transition,
  };
  bindHostResize(context, { motion, hostSize, cancelMotion: cancelFocusMotion, ...operations });
  return operations;
}
