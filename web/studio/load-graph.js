// Putting a document into the engine: the one way a graph becomes the studio's open graph. The
// engine is kept; its per-graph state is reset and rebuilt from the document's stored layout.

import { migrateCaptions } from '../shared/model.js';

function pointMap(points, axes) {
  const map = new Map();
  if (Array.isArray(points)) {
    for (const point of points) map.set(point.id, Object.fromEntries(axes.map((axis) => [axis, point[axis]])));
  }
  return map;
}

/**
 * Makes `document` the open graph of `view`, with `assets` (attachment path -> asset record) as
 * the studio's files of it. Answers whether the graph counts as unsaved (migrated captions).
 */
export function loadGraph(view, studio, document, assets, unsaved = false, page = globalThis.document) {
  const { state } = view;
  const migrated = migrateCaptions(document);

  page.getElementById('planning-dialog')?.close?.();
  state.navigationActive = false;
  state.navigationIndex = -1;
  state.navigationView = null;
  state.navigationOverview = null;
  state.preserveNavigationResize = false;

  state.timelineActive = false;
  state.timelinePosition = 0;
  state.timelineSignature = '';
  const future = page.getElementById('timeline-future');
  if (future) future.checked = false;

  state.simulation?.stop();
  view.destroy3D?.();
  state.graph3dSpacing = 1;
  state.simNodes = [];
  state.pointer = null;
  state.draw2DPositions = () => {};

  state.graph = document;
  studio.graphAssets = new Map(assets);
  state.selection = null;
  view.closePreviewViewer?.();
  state.typeFilter = 'all';
  state.linkTypeFilter = 'all';
  state.search = '';
  const search = page.getElementById('search');
  if (search) search.value = '';

  state.positions = pointMap(document.layout?.positions2d, ['x', 'y']);
  state.graph3dPositions = pointMap(document.layout?.positions3d, ['x', 'y', 'z']);
  state.viewMode = document.layout?.mode === '3d' ? '3d' : '2d';
  view.showViewMode?.();

  studio.changeCount += 1;
  studio.renderAll(true);
  return unsaved || migrated;
}
