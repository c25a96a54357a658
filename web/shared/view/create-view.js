// The view engine: one object that shows a graph document and lets a user look through it, used
// by the studio and by the exported viewer page. `createGraphView` assembles it from its modules
// (state, lookups, selection and filters, reveal state, the 2D view and its gestures, the toast)
// and returns the `state` record followed by the operations in their fixed order. Creation draws
// nothing: the caller fills the state, then renders.
//
// Modules call each other through one shared table of operations, which also holds the inner
// operations that only the modules use (the 3D fit and zoom, the camera's framings and motion).
// Every module is always part of the engine, so callers call operations plainly; an operation of
// the record that no module supplies stops the creation.

import { createActions } from './actions.js';
import { createAudioPlayers } from './audio-player.js';
import { createCameraMotion } from './camera-motion.js';
import { matchesEntityFilters, matchesLinkFilters } from './filters.js';
import { labelLines } from './labels.js';
import { notesWithDetails } from './notes.js';
import { bindViewerKeys } from './keyboard.js';
import { createLookups } from './lookup.js';
import { createNavigation } from './navigation.js';
import { bindPointer2d } from './pointer2d.js';
import { createPreview } from './preview.js';
import { revealTester, showFutureItems } from './reveal.js';
import { createSelection } from './selection.js';
import { createViewState } from './state.js';
import { createNotifier } from './toast.js';
import { createView2d } from './view2d.js';
import { createView3d } from './view3d.js';
import { createViewer } from './viewer.js';
import { createPosterCache } from '../media/poster-cache.js';

/** Every operation of the engine, in the order of the returned record. */
export const operationOrder = Object.freeze([
  'handleAction', 'nodeType', 'edgeType', 'byId', 'selectedItem', 'notify', 'setSelection',
  'navigationLabel', 'isFullGraphStep', 'navigationControls', 'renderNavigation', 'openNavigation',
  'rememberNavigationView', 'captureNavigationView', 'returnToNavigationView', 'restoreNavigationView',
  'closeNavigation', 'toggleNavigationGraph', 'visitNavigation', 'showFutureItems', 'itemRevealed',
  'itemDisplayed', 'matchesEntityFilters', 'matchesLinkFilters', 'audioMarkup', 'clearAudioPlayers',
  'hydrateAudioPlayers', 'notesWithDetails', 'previewEntries', 'previewTitle', 'previewSymbol',
  'previewCard', 'renderPreview', 'selectedScreenPoint', 'revealSelection', 'cancelFocusMotion',
  'positionPreview', 'closePreviewViewer', 'dismissPreviewViewer', 'openPreviewViewer', 'applyViewport',
  'pinPositions', 'captureLayout', 'showViewMode', 'fitGraph', 'zoom', 'labelLines', 'renderGraph',
  'highlightGraph', 'blend3DColor', 'highlight3D', 'update3DLabels', 'capture3DPositions',
  'dispose3DMeshes', 'destroy3D', 'render3DGraph', 'setViewMode', 'finishPointer',
]);

/**
 * The engine's state and its whole table of operations, the inner ones included, over `graph`,
 * loading attachments through `attachments` ({url, allowExternalOpen, filesTypedByName,
 * transcript}) and calling the optional `hooks` at their moments.
 */
export function assembleGraphView({ graph, attachments = {}, hooks = {} } = {}, page = globalThis.document) {
  const onAssign = {};
  const state = createViewState(graph, onAssign);
  const ops = {};
  const actions = createActions();
  // Every module gets the same context: the state, the hooks, the attachment access, the shared
  // operations, the page, the action registry and `onAssign` (what runs when a state key is set).
  const context = { state, hooks, attachments, ops, page, actions, onAssign };

  Object.assign(ops, createLookups(state), { handleAction: actions.handleAction, notify: createNotifier(page) });
  Object.assign(ops, createSelection(context));
  Object.assign(ops, {
    showFutureItems: () => showFutureItems(state, page),
    itemRevealed: (item) => revealTester(state).revealed(item),
    itemDisplayed: (item) => revealTester(state).displayed(item),
    matchesEntityFilters: (node) => matchesEntityFilters(state, node),
    matchesLinkFilters: (edge, matchingIds) => matchesLinkFilters(state, edge, matchingIds),
  });
  Object.assign(ops, createView2d(context));
  Object.assign(ops, bindPointer2d(context));
  ops.labelLines = labelLines;
  ops.notesWithDetails = notesWithDetails;
  // The 3D view and camera motion.
  Object.assign(ops, createView3d(context), createCameraMotion(context));
  // The preview overlay, the attachment viewer and the media helpers.
  const preview = createPreview(context, createPosterCache(page));
  Object.assign(ops, createAudioPlayers(context), preview.operations, createViewer(context, preview.dwell));
  bindViewerKeys(context);
  // The presentation plan's playback.
  Object.assign(ops, createNavigation(context));

  actions.register({
    'close-preview': () => ops.setSelection(null, null),
    fit: () => ops.fitGraph(),
    'zoom-in': () => ops.zoom(1.23),
    'zoom-out': () => ops.zoom(1 / 1.23),
  });

  return { state, ops };
}

/** The engine record: the `state` followed by the operations of `operationOrder`. */
export function createGraphView(options, page = globalThis.document) {
  const { state, ops } = assembleGraphView(options, page);
  const view = { state };
  for (const name of operationOrder) {
    if (typeof ops[name] !== 'function') throw new Error(`The view engine has no operation ${name}.`);
    view[name] = ops[name];
  }
  return view;
}
