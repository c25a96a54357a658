// The bare page of the 3D switch benchmark: 3d-force-graph alone over the built-in example, made on
// entering 3D and destroyed on leaving it, as the studio's 3D view is. A click anywhere on the page
// switches between the two, as the toolbar's "3D" and "2D" buttons do in the program. Entering, it
// gets the same start points (the 2D layout, then the 3D points kept from the last visit, pinned),
// forces, layout settings, node meshes, links and arrows as the view, the same camera start and
// fit; no labels, no selection, no preview. It draws until its layout has stopped and its fit has
// ended, then pauses (left alone, the library would draw every frame for as long as it lives).
// Leaving, it keeps the nodes' points and releases the scene, its objects and its WebGL context.
import ForceGraph3D from '3d-force-graph';
import { BoxGeometry, Mesh, MeshLambertMaterial, OctahedronGeometry, SphereGeometry } from 'three';
import { sceneBackground } from '../../shared/view/colour.js';
import { layoutNode3d, layoutTicks } from '../../shared/view/scene-math.js';

const fitDelayMs = 700;
const fitMs = 650;

function geometry(shape) {
  if (shape === 'diamond') return new OctahedronGeometry(10, 0);
  if (shape === 'square') return new BoxGeometry(16, 16, 16);
  return new SphereGeometry(8, 20, 14);
}

const graph = JSON.parse(document.getElementById('demo-graph').textContent);
const types = new Map(graph.nodeTypes.map((type) => [type.id, type]));
const edgeTypes = new Map(graph.edgeTypes.map((type) => [type.id, type]));
const edges = new Map(graph.edges.map((edge) => [edge.id, edge]));
const flat = new Map((graph.layout?.positions2d ?? []).map((point) => [point.id, point]));
const kept = new Map();
const element = document.getElementById('graph-3d');
const svg = document.getElementById('graph-svg');

let current = null;

function enter() {
  svg.setAttribute('hidden', '');
  element.hidden = false;
  const nodes = graph.nodes.map((node, index) => layoutNode3d(node, index, kept.get(node.id), flat.get(node.id)));
  const links = graph.edges.map((edge) => ({ id: edge.id, source: edge.sourceId, target: edge.targetId }));
  const objects = [];
  const scene = new ForceGraph3D(element, { controlType: 'orbit' })
    .width(element.clientWidth)
    .height(element.clientHeight)
    .backgroundColor(sceneBackground)
    .showNavInfo(false)
    .nodeThreeObject((node) => {
      const type = types.get(node.typeId);
      const mesh = new Mesh(geometry(type.shape), new MeshLambertMaterial({ color: type.color, emissive: '#dceaf2', emissiveIntensity: 0.12 }));
      objects.push(mesh);
      return mesh;
    })
    .linkWidth(1.15)
    .linkOpacity(0.72)
    .linkColor((link) => edgeTypes.get(edges.get(link.id).typeId).color)
    .linkDirectionalArrowLength((link) => (edgeTypes.get(edges.get(link.id).typeId).directed ? 5 : 0))
    .linkDirectionalArrowRelPos(0.87)
    .cooldownTicks(layoutTicks(nodes))
    .graphData({ nodes, links });
  scene.d3Force('charge').strength(-290);
  scene.d3Force('link').distance(115);
  scene.cameraPosition({ x: 0, y: 0, z: 440 }, { x: 0, y: 0, z: 0 }, 0);

  const state = { scene, nodes, objects, stopped: false, fitted: false, timers: [] };
  const pauseWhenDone = () => {
    if (state.stopped && state.fitted) scene.pauseAnimation();
  };
  // The library asks for its next frame after this callback returns: the pause comes after that.
  scene.onEngineStop(() => {
    state.stopped = true;
    setTimeout(pauseWhenDone);
  });
  state.timers.push(
    setTimeout(() => {
      scene.zoomToFit(fitMs, 70);
      state.timers.push(
        setTimeout(() => {
          state.fitted = true;
          pauseWhenDone();
        }, fitMs + 50),
      );
    }, fitDelayMs),
  );
  current = state;
}

function leave() {
  const { scene, nodes, objects, timers } = current;
  for (const timer of timers) clearTimeout(timer);
  for (const node of nodes) kept.set(node.id, { x: node.x, y: node.y, z: node.z });
  const renderer = scene.renderer();
  scene._destructor();
  for (const mesh of objects) {
    mesh.geometry.dispose();
    mesh.material.dispose();
  }
  renderer.dispose();
  renderer.forceContextLoss();
  element.replaceChildren();
  element.hidden = true;
  svg.removeAttribute('hidden');
  current = null;
}

// Taken in the capture phase, before the scene's own controls see the press.
document.addEventListener('pointerdown', () => (current ? leave() : enter()), { capture: true });
