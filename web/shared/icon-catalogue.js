// The icon catalogue's naming rule, shared by the page (which builds its registry from the icon set)
// and the build (which writes the same names for the native validator), so both accept exactly the
// same names.

/** Catalogue name of an icon export name: "AArrowDown" -> "aarrow-down", "Axis3D" -> "axis3-d". */
export function catalogueName(exportName) {
  return exportName.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();
}

/**
 * Builds the registry from the icon set's table of export names, in the table's order: a later
 * export whose catalogue name is already taken replaces the earlier one (they are aliases).
 */
export function buildIconRegistry(exportTable) {
  const registry = new Map();
  for (const [exportName, elements] of Object.entries(exportTable)) {
    registry.set(catalogueName(exportName), elements);
  }
  return registry;
}

/** All catalogue names of a registry, sorted ascending by character code. */
export function sortedIconNames(registry) {
  return [...registry.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
