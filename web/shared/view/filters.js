// The node-type, link-type and search filters. Filters never hide an item: the views dim what
// does not match (only the reveal timeline hides).

/** The text a search looks in: label, notes and every property value, joined by blanks. */
function searchedText(node) {
  const values = node.properties && typeof node.properties === 'object' ? Object.values(node.properties) : [];
  return [node.label ?? '', node.notes ?? '', ...values].join(' ').toLowerCase();
}

/**
 * True when the node passes the type filter ("all" or its type) and its searched text contains
 * the search as a plain substring. The search is compared as stored (its setter trims and
 * lower-cases it); an empty search matches every node.
 */
export function matchesEntityFilters(state, node) {
  if (state.typeFilter !== 'all' && state.typeFilter !== node.typeId) return false;
  return state.search === '' || searchedText(node).includes(state.search);
}

/** True when the link passes the link-type filter and both of its ends are in `matchingIds`. */
export function matchesLinkFilters(state, edge, matchingIds) {
  if (state.linkTypeFilter !== 'all' && state.linkTypeFilter !== edge.typeId) return false;
  return matchingIds.has(edge.sourceId) && matchingIds.has(edge.targetId);
}

/** The ids of the document's nodes that pass the node filters. */
export function matchingNodeIds(state) {
  const ids = new Set();
  for (const node of state.graph.nodes) if (matchesEntityFilters(state, node)) ids.add(node.id);
  return ids;
}
