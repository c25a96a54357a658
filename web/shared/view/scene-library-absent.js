// What the 3D view's library resolves to outside a browser page (the `#force-graph-3d` import of
// package.json): the force-graph library reads the browser's window as it loads, so Node gets
// this stand-in, which lets the engine's modules load for logic tests and refuses to draw.

/** Refuses to build a 3D scene: there is no browser page to draw in. */
export default function ForceGraph3D() {
  throw new Error('The 3D view needs a browser page.');
}
