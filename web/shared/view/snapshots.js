// View snapshots: what the 2D viewport or the 3D camera shows now (`captureNavigationView`), the
// framing of the whole graph (`overviewView`) and of the selected item clear of the preview
// overlay (`selectionView`), and the instant jump to a snapshot (`restoreNavigationView`).
// Also the layout nodes of the selected item in the current mode, shared with camera motion.

import { resolveAppearance } from '../model.js';
import { freeArea, overviewViewport, selectionDistance, selectionViewport } from './camera-math.js';
import { previewLayout } from './preview-layout.js';
import { cameraFov, cameraPose, placeCamera } from './scene-access.js';
import { alongDirection, sphereFraming, unitDirection } from './scene-math.js';

/** The layout nodes of the current mode and the axes they live on. */
export function modeLayout(state) {
  return state.viewMode === '3d'
    ? { nodes: state.graph3dNodes, axes: ['x', 'y', 'z'] }
    : { nodes: state.simNodes, axes: ['x', 'y'] };
}

/**
 * The layout nodes of a selected node (itself twice) or link (its source and target) in the
 * current mode, or null when one is missing.
 */
export function itemEnds(state, selection, item) {
  if (!selection || !item) return null;
  const ids = selection.kind === 'node' ? [item.id, item.id] : [item.sourceId, item.targetId];
  const { nodes } = modeLayout(state);
  const ends = ids.map((id) => nodes.find((node) => node.id === id));
  return ends.every(Boolean) ? ends : null;
}

/** The midpoint of two layout nodes, z counted as 0 where missing. */
export function midpoint([a, b]) {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, z: ((a.z ?? 0) + (b.z ?? 0)) / 2 };
}

const finiteOn = (axes) => (node) => axes.every((axis) => Number.isFinite(node[axis]));

/** The snapshot operations; `cancelMotion` stops camera motion, `hostSize` measures the host. */
export function createSnapshots({ state, ops }, { cancelMotion, hostSize }) {
  function captureNavigationView() {
    const { width, height } = hostSize();
    const snapshot = { mode: state.viewMode, viewport: { ...state.viewport }, width, height };
    if (state.graph3d) Object.assign(snapshot, cameraPose(state.graph3d));
    return snapshot;
  }

  /** Stops the 2D simulation and pins every layout node of the current mode where it stands. */
  function holdLayout() {
    state.simulation?.stop();
    const { nodes, axes } = modeLayout(state);
    ops.pinPositions(nodes, axes);
  }

  function overviewView() {
    const snapshot = captureNavigationView();
    const { nodes, axes } = modeLayout(state);
    const points = nodes.filter(finiteOn(axes));
    const { width, height } = snapshot;
    if (points.length === 0 || width === 0 || height === 0) return snapshot;
    if (state.viewMode !== '3d') {
      snapshot.viewport = overviewViewport(points, width, height);
    } else if (state.graph3d) {
      const framing = sphereFraming(points, 60, cameraFov(state.graph3d), width, height);
      const direction = unitDirection(snapshot.target, snapshot.camera);
      snapshot.target = framing.centre;
      snapshot.camera = alongDirection(framing.centre, direction, framing.distance);
    }
    return snapshot;
  }

  function selectionView() {
    const snapshot = captureNavigationView();
    const item = ops.selectedItem();
    const ends = itemEnds(state, state.selection, item);
    if (!ends) return snapshot;
    holdLayout();
    const { width, height } = snapshot;
    if (width === 0 || height === 0) return snapshot;

    const attachments = new Set((state.graph.attachments ?? []).map((attachment) => attachment.id));
    const count = (item.attachmentIds ?? []).filter((id) => attachments.has(id)).length;
    const hasNotes = /\S/.test(ops.notesWithDetails(item));
    const free = freeArea(previewLayout(width, height, count, 0, hasNotes), width, height);
    const middle = midpoint(ends);
    const size = Math.max(...ends.map((end) => resolveAppearance(ops.byId(end.id), ops.nodeType(ops.byId(end.id))).size));

    if (state.viewMode !== '3d') {
      const reach = { x: ends[1].x - ends[0].x, y: ends[1].y - ends[0].y };
      snapshot.viewport = selectionViewport(middle, reach, size, free, width, height);
    } else if (state.graph3d) {
      const [a, b] = ends;
      const reach = Math.hypot(b.x - a.x, b.y - a.y, (b.z ?? 0) - (a.z ?? 0));
      const distance = selectionDistance(reach, size, free, height, cameraFov(state.graph3d));
      const direction = unitDirection(snapshot.target, snapshot.camera);
      snapshot.target = middle;
      snapshot.camera = alongDirection(middle, direction, distance);
    }
    return snapshot;
  }

  function restoreNavigationView(snapshot) {
    cancelMotion();
    if (!snapshot) return;
    state.preserveNavigationResize = true;
    if (snapshot.mode !== state.viewMode) ops.setViewMode(snapshot.mode);
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    if (state.viewMode !== '3d') {
      state.viewport = { ...snapshot.viewport };
      ops.applyViewport();
    } else if (snapshot.camera && state.graph3d) {
      placeCamera(state.graph3d, snapshot.camera, snapshot.target, snapshot.up);
    }
  }

  return { captureNavigationView, overviewView, selectionView, restoreNavigationView, holdLayout };
}
