// What a change of the graph host's size does: the 3D scene takes the new size; in 2D a selection
// keeps its place at the centre and an unselected graph is fitted again; a plan transition that
// the resize interrupted starts again toward the framing for the new size.

import { wakeScene } from './scene-rest.js';

/**
 * Observes `#graph-host`. `camera` carries the motion bookkeeping ({motion, hostSize,
 * cancelMotion}) and the camera operations (revealSelection, animateToView, selectionView).
 */
export function bindHostResize({ state, hooks, ops, page = globalThis.document }, camera) {
  const host = page.getElementById('graph-host');
  const Observer = (page.defaultView ?? globalThis).ResizeObserver;
  if (!host || !Observer) return;
  let last = camera.hostSize();

  function resized() {
    const size = camera.hostSize();
    if (size.width === last.width && size.height === last.height) return;
    const interrupted = camera.motion.transition;
    if (interrupted) camera.cancelMotion();

    const scene = state.viewMode === '3d' ? state.graph3d : null;
    if (scene) {
      const element = page.getElementById('graph-3d');
      scene.width(element.clientWidth).height(element.clientHeight);
      wakeScene(scene);
    } else if (state.selection && !state.preserveNavigationResize) {
      const { x, y, k } = state.viewport;
      state.viewport = { x: x + (size.width - last.width) / 2, y: y + (size.height - last.height) / 2, k };
      ops.applyViewport();
      if (camera.motion.revealing) camera.revealSelection();
    } else if (
      state.simNodes.length > 0 &&
      !state.timelineActive &&
      !state.presentationMode &&
      hooks.canEdit?.() !== false &&
      !state.navigationActive &&
      !state.preserveNavigationResize
    ) {
      ops.fitGraph();
    }
    last = size;

    if (interrupted && state.navigationActive) {
      if (state.navigationOverview || ops.isFullGraphStep()) camera.animateToView(state.navigationView);
      else ops.visitNavigation(state.navigationIndex, { savedView: camera.selectionView() });
    }
    state.preserveNavigationResize = false;
    ops.positionPreview();
  }

  new Observer(resized).observe(host);
}
