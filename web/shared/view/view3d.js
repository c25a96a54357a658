// The 3D view: the graph as a force-directed scene in `#graph-3d` (3d-force-graph over three.js,
// orbit controls) with HTML labels in `#graph-3d-labels`; switching between the 2D and 3D
// pictures; dimming and selection in the scene; capturing the 3D layout into `graph3dPositions`;
// fitting and zooming the camera; and the explicit release of every three.js object. The scene
// draws only while something in it moves (scene-rest.js).
// Offers: showViewMode, blend3DColor, highlight3D, update3DLabels, capture3DPositions,
// dispose3DMeshes, destroy3D, render3DGraph, setViewMode, and for fitGraph and zoom in 3D the
// internal fit3D and zoom3D; registers the actions view-2d and view-3d.

import ForceGraph3D from '#force-graph-3d';
import { escapeHtml, isolatedHtml } from '../dom.js';
import { resolveAppearance } from '../model.js';
import { blend3DColor, sceneBackground } from './colour.js';
import { matchesLinkFilters, matchingNodeIds } from './filters.js';
import { buildLabels, placeLabelPass } from './labels3d.js';
import { indexById } from './lookup.js';
import { revealTester } from './reveal.js';
import { cameraFov, controlsTarget, placeCamera, placeNodeObjects } from './scene-access.js';
import { createSceneCanvas, releaseScene } from './scene-canvas.js';
import { restScene, wakeScene } from './scene-rest.js';
import { alongDirection, layoutNode3d, layoutTicks, linkWeight, nodeWeight, sphereFraming, unitDirection } from './scene-math.js';
import { disposeNodeObject, nodeObject, restyleNodeObject } from './scene3d-objects.js';

const startMessage = '3D could not start on this device. The 2D view is still available.';
const selectedColour = '#b56e0c';
const missingLinkColour = '#a8bfcc';
const fitDelayMs = 700;

/**
 * Makes the orbit controls act on a pointer release only for a pointer they track (the library
 * sends them synthetic releases); the controls are disconnected around the change.
 */
function trackedPointerUpOnly(controls) {
  if (!controls?.domElement || typeof controls._isTrackingPointer !== 'function') return;
  const element = controls.domElement;
  controls.disconnect();
  const release = controls._onPointerUp;
  controls._onPointerUp = (event) => {
    if (controls._isTrackingPointer(event)) release(event);
  };
  controls.connect(element);
}

/** The 3D view's operations over the engine's context; registers the view-2d and view-3d actions. */
export function createView3d({ state, hooks, ops, actions, page = globalThis.document }) {
  const container = () => page.getElementById('graph-3d');
  const labelLayer = () => page.getElementById('graph-3d-labels');
  // The canvas every scene of this view draws on, kept between them with its WebGL context.
  const canvases = createSceneCanvas(page);
  const editingAllowed = () => !state.timelineActive && !state.presentationMode && hooks.canEdit?.() !== false;

  // The document's items by id as of the last render or highlight, read by the scene's callbacks.
  let index = { nodes: new Map(), edges: new Map(), nodeTypes: new Map(), edgeTypes: new Map() };
  // How each node and link looks, as of the last highlight: read by the scene's accessors.
  let look = { nodeShown: new Map(), linkShown: new Map(), linkColour: new Map(), nodeWeight: new Map() };

  function refreshIndex() {
    index = {
      nodes: indexById(state.graph.nodes),
      edges: indexById(state.graph.edges),
      nodeTypes: indexById(state.graph.nodeTypes),
      edgeTypes: indexById(state.graph.edgeTypes),
    };
  }

  function appearanceOf(id) {
    const node = index.nodes.get(id);
    return resolveAppearance(node, index.nodeTypes.get(node?.typeId));
  }

  const isSelected = (kind, id) => state.selection !== null && state.selection.kind === kind && state.selection.id === id;

  function showViewMode() {
    const flat = state.viewMode !== '3d';
    page.getElementById('graph-svg')?.toggleAttribute('hidden', !flat);
    container()?.toggleAttribute('hidden', flat);
    labelLayer()?.toggleAttribute('hidden', flat);
  }

  function capture3DPositions() {
    for (const node of state.graph3dNodes) {
      if (Number.isFinite(node.x) && Number.isFinite(node.y) && Number.isFinite(node.z)) {
        state.graph3dPositions.set(node.id, { x: node.x, y: node.y, z: node.z });
      }
    }
  }

  function dispose3DMeshes() {
    for (const object of state.graph3dMeshes.values()) disposeNodeObject(object);
    state.graph3dMeshes.clear();
  }

  function makeNodeObject(layoutNode) {
    const object = nodeObject(appearanceOf(layoutNode.id), {
      selected: isSelected('node', layoutNode.id),
      opacity: look.nodeWeight.get(layoutNode.id) ?? 1,
    });
    state.graph3dMeshes.set(layoutNode.id, object);
    return object;
  }

  function createScene(element) {
    const scene = new ForceGraph3D(element, { controlType: 'orbit', rendererConfig: { canvas: canvases.take() } });
    // A kept context holds the state the last renderer left: the new one starts from the defaults.
    scene.renderer().resetState();
    trackedPointerUpOnly(scene.controls());
    scene
      .width(element.clientWidth)
      .height(element.clientHeight)
      .backgroundColor(sceneBackground)
      .showNavInfo(false)
      .nodeLabel((node) => {
        const type = index.nodeTypes.get(index.nodes.get(node.id)?.typeId ?? node.typeId);
        return `${isolatedHtml(node.label)} · ${isolatedHtml(type?.label ?? 'Node')}`;
      })
      .linkLabel((link) => escapeHtml(index.edgeTypes.get(index.edges.get(link.id)?.typeId)?.label ?? 'Relationship'))
      .nodeThreeObject(makeNodeObject)
      .linkWidth(1.15)
      .linkOpacity(0.72)
      .linkDirectionalArrowLength((link) => {
        const edge = index.edges.get(link.id);
        return look.linkShown.get(link.id) !== false && index.edgeTypes.get(edge?.typeId)?.directed === true ? 5 : 0;
      })
      .linkDirectionalArrowRelPos(0.87)
      .onNodeClick((node) => ops.setSelection('node', node.id))
      .onNodeDragEnd(() => {
        if (!editingAllowed()) return;
        ops.captureLayout();
        hooks.onChanged?.();
      })
      .onLinkClick((link) => ops.setSelection('edge', link.id))
      .onBackgroundClick(() => ops.setSelection(null, null));
    return scene;
  }

  function clearLabels() {
    labelLayer()?.replaceChildren();
    state.graph3dLabels.clear();
  }

  function render3DGraph() {
    state.simulation?.stop();
    refreshIndex();
    if (state.graph.nodes.length === 0) {
      if (state.graph3d) {
        state.graph3d.graphData({ nodes: [], links: [] });
        wakeScene(state.graph3d);
      }
      dispose3DMeshes();
      clearLabels();
      state.graph3dNodes = [];
      return;
    }
    const created = !state.graph3d;
    if (!created) capture3DPositions();
    const nodes = state.graph.nodes.map((node, i) =>
      layoutNode3d(node, i, state.graph3dPositions.get(node.id), state.positions.get(node.id)),
    );
    if (created) state.graph3d = createScene(container());
    const scene = state.graph3d;

    dispose3DMeshes();
    state.graph3dNodes = nodes;
    const links = state.graph.edges
      .filter((edge) => index.nodes.has(edge.sourceId) && index.nodes.has(edge.targetId))
      .map((edge) => ({ id: edge.id, source: edge.sourceId, target: edge.targetId }));
    // A layout whose every node stands at its kept point is not run again: the picture is the same
    // and the scene can rest once its camera is placed.
    scene.cooldownTicks(layoutTicks(nodes));
    scene.graphData({ nodes, links });

    const spacing = state.graph3dSpacing;
    scene.d3Force('charge')?.strength(-290 * spacing * spacing);
    scene.d3Force('link')?.distance(115 * spacing);
    if (created) placeCamera(scene, { x: 0, y: 0, z: 440 }, { x: 0, y: 0, z: 0 });

    state.graph3dLabels = buildLabels(
      labelLayer(),
      nodes,
      (id) => appearanceOf(id).color,
      (id) => ops.setSelection('node', id),
      page,
    );
    highlight3D();
    if (created) {
      state.graph3dFrame?.stop();
      state.graph3dFrame = restScene(scene, { pass: update3DLabels, element: container(), due: () => state.graph3dFitTimer !== 0 });
    }

    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    if (state.timelineActive) {
      state.simulation?.stop();
      ops.captureLayout();
      if (created) ops.fitGraph();
    }
    scene.enableNodeDrag(editingAllowed());
    state.graph3dFitTimer = setTimeout(() => {
      state.graph3dFitTimer = 0;
      if (state.viewMode === '3d' && state.graph3d === scene && !state.timelineActive) ops.fitGraph();
    }, fitDelayMs);
  }

  function highlight3D() {
    const scene = state.graph3d;
    if (state.viewMode !== '3d' || !scene) return;
    refreshIndex();
    const matching = matchingNodeIds(state);
    const reveal = revealTester(state);
    const next = { nodeShown: new Map(), linkShown: new Map(), linkColour: new Map(), nodeWeight: new Map() };
    for (const node of state.graph.nodes) {
      next.nodeShown.set(node.id, reveal.displayed(node));
      next.nodeWeight.set(node.id, nodeWeight(reveal.revealed(node), matching.has(node.id)));
    }
    for (const edge of state.graph.edges) {
      const selected = isSelected('edge', edge.id);
      const revealed = reveal.revealed(edge);
      next.linkShown.set(edge.id, reveal.displayed(edge));
      const base = selected ? selectedColour : index.edgeTypes.get(edge.typeId)?.color;
      next.linkColour.set(edge.id, blend3DColor(base, linkWeight(revealed, matchesLinkFilters(state, edge, matching), selected)));
    }
    look = next;

    // New accessors make the library restyle the scene on its next update.
    scene
      .nodeVisibility((node) => next.nodeShown.get(node.id) !== false)
      .linkVisibility((link) => next.linkShown.get(link.id) !== false)
      .linkColor((link) => next.linkColour.get(link.id) ?? missingLinkColour)
      .linkDirectionalArrowLength(scene.linkDirectionalArrowLength());

    for (const [id, object] of state.graph3dMeshes) {
      if (!index.nodes.has(id)) continue;
      restyleNodeObject(object, appearanceOf(id), { selected: isSelected('node', id), opacity: next.nodeWeight.get(id) });
    }
    for (const [id, label] of state.graph3dLabels) {
      label.classList.toggle('selected', isSelected('node', id));
      const node = index.nodes.get(id);
      label.classList.toggle('dimmed', !node || !reveal.revealed(node) || !matching.has(id));
    }
    wakeScene(scene);
  }

  /** One pass of the labels; the scene's rest loop runs it on every frame the scene draws. */
  function update3DLabels() {
    const scene = state.graph3d;
    if (state.viewMode !== '3d' || !scene) return;
    const element = container();
    placeLabelPass({
      camera: scene.camera(),
      nodes: state.graph3dNodes,
      labels: state.graph3dLabels,
      displayed: (id) => look.nodeShown.get(id) !== false,
      width: element?.clientWidth ?? 0,
      height: element?.clientHeight ?? 0,
      selectedId: state.selection?.kind === 'node' ? state.selection.id : null,
    });
    ops.positionPreview();
  }

  function destroy3D() {
    ops.cancelFocusMotion();
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    state.graph3dFrame?.stop();
    state.graph3dFrame = null;
    capture3DPositions();
    const scene = state.graph3d;
    dispose3DMeshes();
    if (scene) {
      try {
        canvases.keep(releaseScene(scene, state.graph3dNodes));
      } catch (error) {
        console.warn('3D cleanup was incomplete.', error);
      }
      state.graph3d = null;
    }
    state.graph3dNodes = [];
    clearLabels();
    container()?.replaceChildren();
  }

  function setViewMode(mode) {
    ops.cancelFocusMotion();
    const next = mode === '3d' ? '3d' : '2d';
    if (next === state.viewMode) return;
    hooks.onPause?.();
    const previous = state.viewMode;
    ops.captureLayout();
    if (next === '3d') {
      state.simulation?.stop();
      state.viewMode = '3d';
      showViewMode();
      try {
        render3DGraph();
      } catch (error) {
        console.error(error);
        destroy3D();
        state.viewMode = '2d';
        showViewMode();
        ops.renderGraph();
        ops.notify(startMessage, true);
      }
    } else {
      destroy3D();
      state.viewMode = '2d';
      showViewMode();
      ops.renderGraph();
    }
    if (state.viewMode !== previous) {
      if (state.navigationActive) {
        state.navigationOverview = null;
        state.navigationView = ops.overviewView();
      }
      hooks.onChanged?.();
    }
    hooks.onHeader?.();
    ops.positionPreview();
  }

  /** The 3D branch of fitGraph: the library's animated fit, or an instant one under the timeline. */
  function fit3D() {
    const scene = state.graph3d;
    if (!scene || state.graph3dNodes.length === 0) return;
    if (!state.timelineActive) {
      placeNodeObjects(scene, state.graph3dNodes);
      scene.zoomToFit(650, 70);
      wakeScene(scene);
      return;
    }
    const element = container();
    const framing = sphereFraming(state.graph3dNodes, 35, cameraFov(scene), element.clientWidth, element.clientHeight);
    if (!framing) return;
    const direction = unitDirection(controlsTarget(scene), scene.camera().position);
    placeCamera(scene, alongDirection(framing.centre, direction, framing.distance), framing.centre);
  }

  /** The 3D branch of zoom: the camera moves toward (factor > 1) or away from the orbit target. */
  function zoom3D(factor) {
    const scene = state.graph3d;
    if (!scene) return;
    const target = controlsTarget(scene);
    const position = scene.camera().position;
    const moved = {
      x: target.x + (position.x - target.x) / factor,
      y: target.y + (position.y - target.y) / factor,
      z: target.z + (position.z - target.z) / factor,
    };
    scene.cameraPosition(moved, target, 300);
    wakeScene(scene);
  }

  actions.register({
    'view-2d': () => setViewMode('2d'),
    'view-3d': () => setViewMode('3d'),
  });

  return {
    showViewMode,
    blend3DColor,
    highlight3D,
    update3DLabels,
    capture3DPositions,
    dispose3DMeshes,
    destroy3D,
    render3DGraph,
    setViewMode,
    fit3D,
    zoom3D,
  };
}
