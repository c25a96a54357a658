// The canvas the 3D scenes of a view draw on, and the release of a scene. A scene is made on
// entering 3D and destroyed on leaving it, but its canvas and that canvas's WebGL context are
// kept for the next scene: the desktop engine counts a context, lost or not, as active until the
// page's collector reaches its canvas, so a context per scene would pile up (it drops the oldest
// past sixteen) with every drawing buffer in it. Releasing a scene frees every geometry, material
// and program it made in the context while its renderer still tracks them, ends the library's
// loop, controls and listeners, and leaves the canvas detached with an empty drawing buffer.
// Offers: createSceneCanvas, releaseScene.

import { emptyGraphObjects } from './scene-access.js';

/** Disposes a three.js object's geometry and materials (textures stay with their owners). */
function disposeResources(object) {
  object.geometry?.dispose();
  const materials = Array.isArray(object.material) ? object.material : [object.material];
  for (const material of materials) material?.dispose();
}

/**
 * The canvas kept between the scenes: `take()` answers it for a new scene's renderer (a fresh one
 * when none is kept or its context was lost for good), `keep(canvas)` holds it once its scene is
 * released.
 */
export function createSceneCanvas(page = globalThis.document) {
  let kept = null;
  return {
    take() {
      const canvas = kept?.getContext('webgl2')?.isContextLost() === false ? kept : page.createElement('canvas');
      kept = null;
      return canvas;
    },
    keep(canvas) {
      kept = canvas;
    },
  };
}

/**
 * Ends a 3d-force-graph scene whose layout nodes are `nodes` and answers its canvas, detached and
 * with an empty drawing buffer. The node objects are to be released before (they are shared
 * textures' users).
 */
export function releaseScene(scene, nodes) {
  scene.pauseAnimation();
  const renderer = scene.renderer();
  const canvas = renderer.domElement;
  // While the renderer lives, each disposal frees what it made of the object in the context.
  scene.scene().traverse(disposeResources);
  emptyGraphObjects(nodes);
  scene._destructor();
  canvas.width = 0;
  canvas.height = 0;
  canvas.remove();
  return canvas;
}
