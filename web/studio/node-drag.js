// Dragging a node in the 2D view: the first move of a gesture stops the simulation and pins every
// node, so only the dragged node follows the pointer while its links stretch after it.

/** The engine's `onNodeDrag` hook for the studio. */
export function dragNode(view) {
  return (pointer, event, svg) => {
    const { state } = view;
    // Nothing else moves the nodes while the pointer is down: the later moves place the dragged
    // node alone.
    if (!pointer.pinned) {
      state.simulation?.stop();
      view.pinPositions(state.simNodes, ['x', 'y']);
      pointer.pinned = true;
    }
    const box = svg.getBoundingClientRect();
    const { x, y, k } = state.viewport;
    const node = pointer.node;
    node.x = node.fx = (event.clientX - box.left - x) / k;
    node.y = node.fy = (event.clientY - box.top - y) / k;
    state.draw2DPositions(node);
  };
}
