// Putting a document into the engine: the one way a graph becomes the studio's open graph. The
// engine is kept; its per-graph state is reset and rebuilt from the document's stored layout.

import { migrateCaptions, positionMap } from '../shared/model.js';

/**
 * Makes `document` the open graph, with `assets` (attachment path -> asset record) as its files.
 * A graph that is `unsaved`, or whose legacy captions were migrated, is written by the autosave
 * without a further edit; a saved one is not written until edited.
 */
export function loadGraph(app, document, assets, unsaved = false, page = globalThis.document) {
  const { view, studio, ops } = app;
  const { state } = view;
  const migrated = migrateCaptions(document);

  page.getElementById('planning-dialog')?.close?.();
  state.navigationActive = false;
  state.navigationIndex = -1;
  state.navigationView = null;
  state.navigationOverview = null;
  state.preserveNavigationResize = false;

  ops.pauseTimeline();
  state.timelineActive = false;
  state.timelinePosition = 0;
  state.timelineSignature = '';
  const future = page.getElementById('timeline-future');
  if (future) future.checked = false;

  state.simulation?.stop();
  for (const url of studio.objectUrls.values()) URL.revokeObjectURL(url);
  view.destroy3D();
  state.graph3dSpacing = 1;
  state.simNodes = [];
  state.pointer = null;
  state.draw2DPositions = () => {};

  state.graph = document;
  studio.graphAssets = new Map(assets);
  studio.objectUrls = new Map();
  state.selection = null;
  studio.detailsOpen = false;
  view.closePreviewViewer();
  state.typeFilter = 'all';
  state.linkTypeFilter = 'all';
  state.search = '';
  const search = page.getElementById('search');
  if (search) search.value = '';

  state.positions = positionMap(document.layout?.positions2d, ['x', 'y']);
  state.graph3dPositions = positionMap(document.layout?.positions3d, ['x', 'y', 'z']);
  state.viewMode = document.layout?.mode === '3d' ? '3d' : '2d';
  view.showViewMode();

  studio.changeCount += 1;
  studio.attachTarget = null;
  studio.transcriptTarget = null;
  const pending = unsaved || migrated;
  app.autosave.reset({ unsaved: pending, saved: !pending });
  ops.renderAll();
}
