// Reading and placing the 3D view's camera through the force-graph instance: the camera's pose
// (position, orbit target, up vector), its field of view, projecting a world point to host pixels,
// and placing the camera exactly, without the library's transition.

import { Vector3 } from 'three';
import { screenPoint } from './scene-math.js';
import { wakeScene } from './scene-rest.js';

const origin = Object.freeze({ x: 0, y: 0, z: 0 });
const scratch = new Vector3();
const plain = (vector) => ({ x: vector.x, y: vector.y, z: vector.z });

/** The orbit controls' target as {x, y, z}, or the origin when the controls have none. */
export function controlsTarget(scene) {
  const target = scene.controls?.()?.target;
  return target ? plain(target) : { ...origin };
}

/** The camera's field of view in degrees (50 when the camera has none). */
export function cameraFov(scene) {
  const fov = scene.camera?.()?.fov;
  return Number.isFinite(fov) ? fov : 50;
}

/** The camera position, the controls' target and the camera's up vector. */
export function cameraPose(scene) {
  const camera = scene.camera();
  return { camera: plain(camera.position), target: controlsTarget(scene), up: plain(camera.up) };
}

/**
 * Places the camera at `position` looking at `target` at once (the orbit target moves with it),
 * with `up` as its up vector when given.
 */
export function placeCamera(scene, position, target, up = null) {
  const camera = scene.camera();
  if (up) camera.up.set(up.x, up.y, up.z);
  scene.cameraPosition({ ...plain(position) }, { ...plain(target) }, 0);
  camera.lookAt(target.x, target.y, target.z);
  camera.updateMatrixWorld();
  wakeScene(scene);
}

/**
 * The host pixel point of a world point through `camera` (its world matrix up to date) for a
 * host of `width` × `height`, or null when it falls outside the depth range or is not finite.
 */
export function projectToHost(camera, point, width, height) {
  if (!Number.isFinite(point.x) || !Number.isFinite(point.y) || !Number.isFinite(point.z)) return null;
  return screenPoint(scratch.set(point.x, point.y, point.z).project(camera), width, height);
}

/**
 * Moves the scene's node objects to their nodes' coordinates and brings the world matrices up to
 * date. The library's fit measures the objects' world boxes, which otherwise stay where the last
 * drawn frame left them: before the first frame of a new scene (late on a slow machine) every
 * object still stands at the origin.
 */
export function placeNodeObjects(scene, nodes) {
  for (const node of nodes) {
    const object = node.__threeObj;
    if (object && Number.isFinite(node.x) && Number.isFinite(node.y) && Number.isFinite(node.z)) {
      object.position.set(node.x, node.y, node.z);
    }
  }
  scene.scene?.()?.updateMatrixWorld();
}

/**
 * Takes every object out of the group that holds the scene's node and link objects at once.
 * Destroying a scene, the library later takes them out one by one, each a search through all the
 * others: thousands of objects make that quadratic, an empty group makes it nothing.
 */
export function emptyGraphObjects(nodes) {
  const group = nodes.find((node) => node.__threeObj?.parent)?.__threeObj.parent;
  if (!group) return;
  for (const child of group.children.splice(0)) {
    child.parent = null;
    child.dispatchEvent({ type: 'removed' });
    group.dispatchEvent({ type: 'childremoved', child });
  }
}
