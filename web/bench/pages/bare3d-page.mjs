// The bare 3D page of the benchmark: 3d-force-graph over the same document, forces, start points,
// node objects (a Lambert sphere, box or octahedron per node) and links as the 3D view, with one
// HTML label per node placed on every frame in the simplest way (each label whose node is in
// front of the camera is shown at its point). It is the floor the view is held to.
import ForceGraph3D from '3d-force-graph';
import { BoxGeometry, Mesh, MeshLambertMaterial, OctahedronGeometry, SphereGeometry, Vector3 } from 'three';
import { installSceneBench, sceneLinks, startNodes } from './scene-frames.mjs';

function geometry(shape) {
  if (shape === 'diamond') return new OctahedronGeometry(10, 0);
  if (shape === 'square') return new BoxGeometry(16, 16, 16);
  return new SphereGeometry(8, 20, 14);
}

installSceneBench((graph) => {
  const types = new Map(graph.nodeTypes.map((type) => [type.id, type]));
  const edgeTypes = new Map(graph.edgeTypes.map((type) => [type.id, type]));
  const edges = new Map(graph.edges.map((edge) => [edge.id, edge]));
  const documentNodes = new Map(graph.nodes.map((node) => [node.id, node]));
  const element = document.getElementById('graph-3d');
  document.getElementById('graph-svg').setAttribute('hidden', '');
  element.hidden = false;
  const layer = document.getElementById('graph-3d-labels');
  layer.hidden = false;

  let objects = 0;
  const nodes = startNodes(graph);
  const scene = new ForceGraph3D(element, { controlType: 'orbit' })
    .width(element.clientWidth)
    .height(element.clientHeight)
    .backgroundColor('#f3f9fc')
    .showNavInfo(false)
    .nodeThreeObject((node) => {
      const source = documentNodes.get(node.id);
      const type = types.get(node.typeId);
      const mesh = new Mesh(geometry(type.shape), new MeshLambertMaterial({ color: type.color, emissive: '#dceaf2', emissiveIntensity: 0.12 }));
      mesh.scale.setScalar((source.appearance?.size ?? type.size ?? 15) / 15);
      objects += 1;
      return mesh;
    })
    .linkWidth(1.15)
    .linkOpacity(0.72)
    .linkColor((link) => edgeTypes.get(edges.get(link.id).typeId).color)
    .linkDirectionalArrowLength((link) => (edgeTypes.get(edges.get(link.id).typeId).directed ? 5 : 0))
    .linkDirectionalArrowRelPos(0.87)
    .graphData({ nodes, links: sceneLinks(graph) });
  scene.d3Force('charge').strength(-290);
  scene.d3Force('link').distance(115);
  scene.cameraPosition({ x: 0, y: 0, z: 440 }, { x: 0, y: 0, z: 0 }, 0);
  setTimeout(() => scene.zoomToFit(650, 70), 700);

  const labels = nodes.map((node) => {
    const label = document.createElement('div');
    label.className = 'graph-3d-label';
    label.textContent = node.label;
    layer.append(label);
    return label;
  });
  const point = new Vector3();
  const place = () => {
    const camera = scene.camera();
    const width = element.clientWidth;
    const height = element.clientHeight;
    camera.updateMatrixWorld();
    nodes.forEach((node, index) => {
      point.set(node.x, node.y, node.z).project(camera);
      const label = labels[index];
      label.hidden = point.z < -1 || point.z > 1;
      label.style.left = `${((point.x + 1) * width) / 2}px`;
      label.style.top = `${((1 - point.y) * height) / 2 - 20}px`;
    });
    requestAnimationFrame(place);
  };
  requestAnimationFrame(place);
  return { scene, objects: () => objects };
});
