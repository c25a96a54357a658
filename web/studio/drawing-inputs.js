// What the graph's drawing is made of, and the cheap way to bring an unchanged drawing up to date.
// A full render rebuilds every group of the picture; after an edit that left everything drawn as
// it was (a title, a description, a node's notes), pinning the nodes where they stand, fitting
// and highlighting gives the same picture without the rebuild.

import { drawingSource } from '../shared/view/draw2d.js';

/**
 * A text that changes whenever anything the 2D or 3D drawing is built from changes: the view
 * mode and 3D spacing, each node's id, type, label and own appearance, each link's id, ends and
 * type, and every node and link type. Positions are not part of it: a redraw keeps them.
 */
export function drawingInputs(state) {
  return [state.viewMode, String(state.graph3dSpacing), drawingSource(state.graph)].join('\u0000');
}

/**
 * The studio's render of the drawing over the engine `view`: `draw(full)` rebuilds the picture
 * when `full` and its inputs changed since the last full render (or the picture is not the one
 * those inputs made), else pins the nodes where they stand, fits and highlights; not `full`, it
 * only highlights.
 */
export function createDrawingRender(view, page = globalThis.document) {
  let drawn = null;
  let drawnGraph = null;

  // True when the picture on the page is the one the last full render built.
  function pictureInPlace() {
    const { state } = view;
    if (state.graph !== drawnGraph) return false;
    if (state.viewMode === '3d') return Boolean(state.graph3d) && state.graph3dNodes.length === state.graph.nodes.length;
    const groups = page.getElementById('graph-viewport')?.childElementCount ?? -1;
    return groups === state.graph.nodes.length + state.graph.edges.length && state.simNodes.length === state.graph.nodes.length;
  }

  function keep() {
    const { state } = view;
    if (state.timelineActive) {
      state.simulation?.stop();
      view.captureLayout();
    } else {
      state.simulation?.stop();
      if (state.viewMode === '3d') {
        view.capture3DPositions();
        view.pinPositions(state.graph3dNodes, ['x', 'y', 'z']);
      } else {
        view.pinPositions(state.simNodes, ['x', 'y']);
      }
      view.fitGraph();
    }
    view.highlightGraph();
  }

  return function draw(full) {
    if (!full) {
      view.highlightGraph();
      return;
    }
    const inputs = drawingInputs(view.state);
    if (inputs === drawn && pictureInPlace()) {
      keep();
      return;
    }
    view.renderGraph();
    drawn = inputs;
    drawnGraph = view.state.graph;
  };
}
