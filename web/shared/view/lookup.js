// Finding the document's items: a node or link by id, an item's type, the selected item.

/** The first item of the list whose id is `id`, or undefined. */
export function findById(list, id) {
  if (!Array.isArray(list)) return undefined;
  return list.find((item) => item?.id === id);
}

/** The engine's lookup operations over its state. */
export function createLookups(state) {
  return {
    nodeType: (node) => (node ? findById(state.graph.nodeTypes, node.typeId) : undefined),
    edgeType: (edge) => (edge ? findById(state.graph.edgeTypes, edge.typeId) : undefined),
    byId: (id) => findById(state.graph.nodes, id),
    selectedItem() {
      const selection = state.selection;
      if (!selection) return undefined;
      return findById(selection.kind === 'node' ? state.graph.nodes : state.graph.edges, selection.id);
    },
  };
}

/** A map from id to item for one pass over many items (the first item wins on a repeated id). */
export function indexById(list) {
  const index = new Map();
  if (Array.isArray(list)) for (const item of list) if (item && !index.has(item.id)) index.set(item.id, item);
  return index;
}

/**
 * Lookups by id over every list of `document`, each indexed once (see `indexById`): { node, edge,
 * nodeType, edgeType, attachment }, each id -> item or undefined. For many lookups in a document
 * that does not change meanwhile.
 */
export function documentIndex(document) {
  const lookup = (list) => {
    const index = indexById(list);
    return (id) => index.get(id);
  };
  return {
    node: lookup(document?.nodes),
    edge: lookup(document?.edges),
    nodeType: lookup(document?.nodeTypes),
    edgeType: lookup(document?.edgeTypes),
    attachment: lookup(document?.attachments),
  };
}
