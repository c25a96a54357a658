// Deleting the selected node (with every link that touches it) or link, after the user confirms.

/** The confirmation question for deleting `item` (a node with `linkCount` links, or a link). */
export function deleteQuestion(kind, item, linkCount) {
  if (kind !== 'node') return 'Delete this relationship?';
  const links = linkCount > 0 ? ` and its ${linkCount} link${linkCount === 1 ? '' : 's'}` : '';
  return `Delete ${item.label}${links}?`;
}

/** Removes a node, its links and its stored positions from the document and the engine. */
export function removeNode(state, id) {
  const document = state.graph;
  document.nodes = document.nodes.filter((node) => node.id !== id);
  document.edges = document.edges.filter((edge) => edge.sourceId !== id && edge.targetId !== id);
  state.positions.delete(id);
  state.graph3dPositions.delete(id);
  for (const key of ['positions2d', 'positions3d']) {
    const points = document.layout?.[key];
    if (Array.isArray(points)) document.layout[key] = points.filter((point) => point.id !== id);
  }
}

/** Deletes the selection after the web view's confirm box agreed. */
export function deleteSelection(app, confirm = (question) => globalThis.confirm(question)) {
  const { view } = app;
  const { state } = view;
  const item = view.selectedItem();
  if (!item) return;
  const kind = state.selection.kind;
  const linkCount = kind === 'node' ? state.graph.edges.filter((edge) => edge.sourceId === item.id || edge.targetId === item.id).length : 0;
  if (!confirm(deleteQuestion(kind, item, linkCount))) return;
  if (kind === 'node') removeNode(state, item.id);
  else state.graph.edges = state.graph.edges.filter((edge) => edge.id !== item.id);
  app.ops.pruneAttachments();
  state.selection = null;
  app.ops.markChanged();
  app.ops.renderAll();
}
