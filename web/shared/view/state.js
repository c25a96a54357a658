// The engine's `state`: live accessors over the engine's own variables. Reading a key gives the
// current value and assigning replaces it; the graph and the selection also run the engine's
// side effects of a change (set by the engine through `onAssign`).

/** The keys of the state, in their order, with their initial values. */
function initialValues(graph) {
  return {
    graph,
    selection: null,
    previewPage: 0,
    previewPageKey: null,
    viewerIndex: 0,
    viewerFollowsPlan: false,
    typeFilter: 'all',
    linkTypeFilter: 'all',
    search: '',
    simulation: null,
    simNodes: [],
    positions: new Map(),
    draw2DPositions: () => {},
    viewport: { x: 0, y: 0, k: 1 },
    pointer: null,
    viewMode: '2d',
    graph3d: null,
    graph3dNodes: [],
    graph3dPositions: new Map(),
    graph3dMeshes: new Map(),
    graph3dLabels: new Map(),
    graph3dFrame: null,
    graph3dFitTimer: 0,
    graph3dSpacing: 1,
    presentationMode: false,
    navigationActive: false,
    navigationIndex: -1,
    navigationView: null,
    navigationOverview: null,
    preserveNavigationResize: false,
    timelineActive: false,
    timelinePosition: 0,
    timelinePlaying: false,
    timelineFrame: 0,
    timelineLastFrame: null,
    timelineSignature: '',
  };
}

/**
 * The state record over a first document. `onAssign` maps a key to what runs after each
 * assignment of it (the engine cancels camera motion on a new graph or selection, for instance).
 */
export function createViewState(graph, onAssign = {}) {
  const values = initialValues(graph);
  const state = {};
  for (const key of Object.keys(values)) {
    Object.defineProperty(state, key, {
      enumerable: true,
      get: () => values[key],
      set: (value) => {
        values[key] = value;
        onAssign[key]?.(value);
      },
    });
  }
  return Object.seal(state);
}
