// Where the selected item stands on the screen in the 2D view, for anchoring the preview overlay
// while the engine has no camera module that answers it for both views.

import { findById } from './lookup.js';

/**
 * The selected item's point relative to the graph host in the 2D view: a node's layout position,
 * a link's midpoint, through the viewport transform; null without a selection, outside the 2D
 * view, or when a layout node is missing.
 */
export function selectedScreenPoint2d(state) {
  const selection = state.selection;
  if (!selection || state.viewMode !== '2d') return null;
  let ends;
  if (selection.kind === 'node') {
    ends = [selection.id, selection.id];
  } else {
    const edge = findById(state.graph.edges, selection.id);
    if (!edge) return null;
    ends = [edge.sourceId, edge.targetId];
  }
  if (selection.kind === 'node' && !findById(state.graph.nodes, selection.id)) return null;
  const points = ends.map((id) => state.simNodes.find((node) => node.id === id));
  if (points.some((point) => !point)) return null;
  const x = (points[0].x + points[1].x) / 2;
  const y = (points[0].y + points[1].y) / 2;
  const { viewport } = state;
  return { x: x * viewport.k + viewport.x, y: y * viewport.k + viewport.y };
}
