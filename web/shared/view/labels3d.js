// The HTML labels over the 3D view (`#graph-3d-labels`): one focusable label per node that
// selects it, and the pass that places them once per frame, each at its node's screen point, at
// most one per free screen box and the selected node's always first.
// Offers: buildLabels and placeLabelPass.

import { placeLabels } from './scene-math.js';
import { projectToHost } from './scene-access.js';

/**
 * Fills `layer` with one hidden label per layout node and answers the map id → label. `colourOf`
 * gives a node's colour; `select(id)` runs on click, Enter and Space.
 */
export function buildLabels(layer, nodes, colourOf, select, page = globalThis.document) {
  const labels = new Map();
  layer.replaceChildren();
  for (const node of nodes) {
    const label = page.createElement('div');
    label.className = 'graph-3d-label';
    label.textContent = node.label ?? '';
    label.dir = 'auto';
    label.style.setProperty('--label-color', colourOf(node.id) ?? '');
    label.hidden = true;
    label.tabIndex = 0;
    label.setAttribute('role', 'button');
    label.setAttribute('aria-label', `Open ${node.label ?? ''}`);
    label.addEventListener('click', () => select(node.id));
    label.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      select(node.id);
    });
    layer.append(label);
    labels.set(node.id, label);
  }
  return labels;
}

// What each label shows now, so a frame writes only the labels whose place changed.
const shownAt = new WeakMap();

function show(label, point) {
  const left = `${point.x}px`;
  const top = `${point.y - 20}px`;
  const last = shownAt.get(label);
  if (last?.left !== left) label.style.left = left;
  if (last?.top !== top) label.style.top = top;
  if (label.hidden) label.hidden = false;
  shownAt.set(label, { left, top });
}

/**
 * One placing pass: the camera's world matrix is brought up to date, nodes are visited with the
 * selected one first, and each label is shown at its node's point when the node is displayed,
 * its point lies in the host clear of the edges, and its box is free (or it is the selected one).
 */
export function placeLabelPass({ camera, nodes, labels, displayed, width, height, selectedId }) {
  camera.updateMatrixWorld();
  const order = [];
  const selected = selectedId === null ? undefined : nodes.find((node) => node.id === selectedId);
  if (selected) order.push(selected);
  for (const node of nodes) if (node !== selected) order.push(node);

  const visited = [];
  const points = [];
  for (const node of order) {
    const label = labels.get(node.id);
    if (!label) continue;
    visited.push(label);
    points.push(displayed(node.id) ? projectToHost(camera, node, width, height) : null);
  }
  const shown = placeLabels(points, width, height, selected && labels.has(selected.id) ? 0 : -1);
  visited.forEach((label, index) => {
    if (shown[index]) show(label, points[index]);
    else if (!label.hidden) label.hidden = true;
  });
}
