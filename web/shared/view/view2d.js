// The 2D view: the render that builds the SVG (or keeps the one built from the same source) and
// the live force simulation, highlighting by filters, timeline and selection, fitting and zooming,
// and the layout capture that pins every drawn node and writes the positions into the document.

import { resolveAppearance } from '../model.js';
import { forceSimulation2d, seedPosition } from '../layouts.js';
import { buildDrawing, drawingSource } from './draw2d.js';
import { matchingNodeIds, matchesLinkFilters } from './filters.js';
import { indexById } from './lookup.js';
import { revealTester } from './reveal.js';
import { fitViewport, visibleArea, zoomAbout } from './viewport.js';

const warmUpTicks = 90;
const liveAlpha = 0.14;
// Above this many groups changing their opacity in one highlight, they change at once instead of
// fading: thousands of simultaneous fades cost far more than they show.
const fadeLimit = 120;

/** Fixes each node whose values on all the axes are finite numbers where it stands. */
export function pinPositions(layoutNodes, axes) {
  for (const node of layoutNodes) {
    if (!axes.every((axis) => Number.isFinite(node[axis]))) continue;
    for (const axis of axes) {
      node[`f${axis}`] = node[axis];
      node[`v${axis}`] = 0;
    }
  }
}

function setShown(group, shown) {
  group.style.visibility = shown ? '' : 'hidden';
  group.setAttribute('aria-hidden', shown ? 'false' : 'true');
  group.setAttribute('tabindex', shown ? '0' : '-1');
}

/** True when every layout node is pinned, so no force can move any of them. */
function everyNodePinned(layoutNodes) {
  return layoutNodes.every((node) => Number.isFinite(node.fx) && Number.isFinite(node.fy));
}

export function createView2d({ state, ops, page = globalThis.document }) {
  const host = () => page.getElementById('graph-host');
  const viewportGroup = () => page.getElementById('graph-viewport');
  // The groups of the current drawing, each with the highlight values last written to it.
  let highlighted = [];

  function applyViewport() {
    const { x, y, k } = state.viewport;
    const transform = `translate(${x} ${y}) scale(${k})`;
    const group = viewportGroup();
    // The preview goes first: it reads the host's size, which after the transform write would make
    // the browser lay the picture out at once and then, after the preview's own writes, again.
    ops.positionPreview();
    // Writing the same transform again still makes the browser lay out every text of the picture.
    if (group && group.getAttribute('transform') !== transform) group.setAttribute('transform', transform);
  }

  function seededNodes() {
    return state.graph.nodes.map((node, index) => {
      const stored = state.positions.get(node.id);
      if (stored) return { ...node, x: stored.x, y: stored.y, fx: stored.x, fy: stored.y };
      return { ...node, ...seedPosition(index) };
    });
  }

  // The drawing on the page, with the graph and the source it was built from.
  let drawing = null;

  /**
   * The drawing on the page when it was built for this graph from `source` and every one of its
   * groups is still in `viewport`, in order: its groups can stay and only move.
   */
  function keptDrawing(viewport, source) {
    if (!drawing || drawing.graph !== state.graph || drawing.source !== source) return null;
    const { groups } = drawing;
    if (viewport.childElementCount !== groups.length) return null;
    let child = viewport.firstElementChild;
    for (const { group } of groups) {
      if (child !== group) return null;
      child = child.nextElementSibling;
    }
    return drawing;
  }

  function render2D() {
    ops.cancelFocusMotion();
    state.simulation?.stop();
    // The area of the fit at the end is measured before the drawing changes: measured after, it
    // would make the browser style and lay out every new group at once, and lay out every label
    // again in the frame once the fit has scaled them.
    const fitted = !state.timelineActive && !state.presentationMode;
    const area = fitted ? hostArea() : null;
    const viewport = viewportGroup();

    const nodeTypes = indexById(state.graph.nodeTypes);
    const edgeTypes = indexById(state.graph.edgeTypes);
    const typeOf = (node) => nodeTypes.get(node.typeId);
    const layoutNodes = seededNodes();
    state.simNodes = layoutNodes;
    // The same graph drawn from the same source (back from 3D, nodes laid out anew) keeps its
    // groups: the draw below moves those whose node stands elsewhere, and highlighting writes only
    // what differs from what it last wrote.
    const source = drawingSource(state.graph);
    const kept = keptDrawing(viewport, source);
    if (kept) {
      kept.rebind(layoutNodes, state.positions);
    } else {
      viewport.replaceChildren();
      drawing = {
        graph: state.graph,
        source,
        ...buildDrawing({
          graph: state.graph,
          layoutNodes,
          viewport,
          positions: state.positions,
          typeOf,
          edgeTypeOf: (edge) => edgeTypes.get(edge.typeId),
          afterDraw: () => ops.positionPreview(),
        }),
      };
      highlighted = drawing.groups.map((entry) => ({ ...entry, shown: undefined, opacity: undefined, selected: undefined }));
    }
    const { draw, byId } = drawing;
    state.draw2DPositions = draw;

    if (layoutNodes.length > 0) {
      // Links whose ends are not both drawn have no place in the simulation.
      const links = state.graph.edges
        .filter((edge) => byId.has(edge.sourceId) && byId.has(edge.targetId))
        .map((edge) => ({ ...edge, source: edge.sourceId, target: edge.targetId }));
      const radius = (node) => Math.max(59, resolveAppearance(node, typeOf(node)).size + 44);
      const simulation = forceSimulation2d(layoutNodes, links, radius);
      simulation.on('tick', draw);
      simulation.stop();
      // With every node pinned at its stored position no tick can move anything: one draw, and
      // the simulation stays stopped.
      const still = everyNodePinned(layoutNodes);
      if (!still) simulation.tick(warmUpTicks);
      state.simulation = simulation;
      draw();
      if (!still) simulation.alpha(liveAlpha).restart();
    } else {
      state.simulation = null;
      state.positions.clear();
    }

    highlightGraph();
    if (state.timelineActive) {
      state.simulation?.stop();
      captureLayout();
    } else if (fitted) {
      fitInto(area);
    } else {
      fitGraph();
    }
  }

  function renderGraph() {
    if (state.viewMode !== '3d') {
      render2D();
      return;
    }
    ops.cancelFocusMotion();
    try {
      ops.render3DGraph();
    } catch (error) {
      console.error(error);
      ops.setViewMode('2d');
      ops.notify('3D could not render this graph. Switched back to 2D.', true);
    }
  }

  /**
   * Applies visibility, dimming and selection to the groups of the drawing. Each value is written
   * only when it differs from the one last written to that group, so a highlight that changes
   * little writes little.
   */
  function highlightGraph() {
    const matching = matchingNodeIds(state);
    const reveal = revealTester(state);
    const nodes = indexById(state.graph.nodes);
    const edges = indexById(state.graph.edges);
    const selection = state.selection;
    let fading = 0;
    for (const entry of highlighted) {
      const { group, id, isNode } = entry;
      const item = isNode ? nodes.get(id) : edges.get(id);
      if (!item) continue;
      const revealed = reveal.revealed(item);
      const shown = revealed || reveal.displayed(item);
      if (entry.shown !== shown) {
        setShown(group, shown);
        entry.shown = shown;
      }
      let opacity;
      if (!revealed) opacity = isNode ? '.12' : '.08';
      else if (isNode ? matching.has(id) : matchesLinkFilters(state, item, matching)) opacity = '1';
      else opacity = isNode ? '.16' : '.12';
      if (entry.opacity !== opacity) {
        if (entry.opacity !== undefined) fading += 1;
        group.setAttribute('opacity', opacity);
        entry.opacity = opacity;
      }
      const selected = selection !== null && selection.id === id && selection.kind === (isNode ? 'node' : 'edge');
      if (entry.selected !== selected) {
        group.classList.toggle('selected', selected);
        entry.selected = selected;
      }
    }
    // The class lands in the same style update as the opacities above. A highlight that changes
    // no opacity leaves it as it is, so that a second highlight in the same frame cannot turn the
    // fades of the first back on.
    if (fading > 0) page.getElementById('graph-svg')?.classList.toggle('no-fade', fading > fadeLimit);
    ops.highlight3D();
  }

  /** The part of the host inside the window, where a fit places the graph; null while it has no size. */
  function hostArea() {
    const element = host();
    if (!element || element.clientWidth === 0 || element.clientHeight === 0) return null;
    // Only the part of the host inside the window counts: a page taller than a small window
    // leaves the host's lower edge out of sight.
    const box = element.getBoundingClientRect();
    const area = visibleArea(
      { left: box.left + element.clientLeft, top: box.top + element.clientTop, width: element.clientWidth, height: element.clientHeight },
      element.ownerDocument.documentElement.clientWidth,
      element.ownerDocument.documentElement.clientHeight,
    );
    return area.width === 0 || area.height === 0 ? null : area;
  }

  function fitInto(area) {
    if (!area) return;
    state.viewport = fitViewport(state.simNodes, area.width, area.height, area);
    applyViewport();
  }

  function fitGraph() {
    ops.cancelFocusMotion();
    // Presenting, the overview framing of either picture; in 3D the camera's fit.
    if (state.presentationMode) {
      ops.restoreNavigationView(ops.overviewView());
      return;
    }
    if (state.viewMode === '3d') {
      ops.fit3D();
      return;
    }
    fitInto(hostArea());
  }

  function zoom(factor) {
    ops.cancelFocusMotion();
    if (state.viewMode === '3d') {
      ops.zoom3D(factor);
      return;
    }
    const element = host();
    const centre = { x: (element?.clientWidth ?? 0) / 2, y: (element?.clientHeight ?? 0) / 2 };
    state.viewport = zoomAbout(state.viewport, centre, state.viewport.k * factor);
    applyViewport();
  }

  function captureLayout() {
    pinPositions(state.simNodes, ['x', 'y']);
    pinPositions(state.graph3dNodes, ['x', 'y', 'z']);
    ops.capture3DPositions();
    for (const node of state.simNodes) {
      if (Number.isFinite(node.x) && Number.isFinite(node.y)) state.positions.set(node.id, { x: node.x, y: node.y });
    }
    const positions2d = [];
    const positions3d = [];
    for (const node of state.graph.nodes) {
      const flat = state.positions.get(node.id);
      if (flat) positions2d.push({ id: node.id, x: flat.x, y: flat.y });
      const deep = state.graph3dPositions.get(node.id);
      if (deep) positions3d.push({ id: node.id, x: deep.x, y: deep.y, z: deep.z });
    }
    state.graph.layout = { mode: state.viewMode, positions2d, positions3d };
  }

  return { applyViewport, pinPositions, captureLayout, fitGraph, zoom, renderGraph, highlightGraph };
}
