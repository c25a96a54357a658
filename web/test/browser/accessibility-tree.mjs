// Chromium's own accessibility tree, as assistive technology reads it (through the DevTools
// protocol): which of the page's buttons it holds.

/** The names of the buttons that the tree of `tab` holds (those it ignores left out). */
export async function treeButtons(tab) {
  const cdp = await tab.context().newCDPSession(tab);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes.filter((node) => !node.ignored && node.role?.value === 'button').map((node) => node.name?.value ?? '');
  } finally {
    await cdp.detach();
  }
}

/**
 * The node and link groups of the drawn 2D graph whose names the tree of `tab` lacks: each group
 * should be a button there with the name the page gives it. Answers the names missing, and how
 * many groups are drawn.
 */
export async function graphButtonsMissing(tab) {
  const names = await tab.evaluate(() =>
    [...document.querySelectorAll('#graph-viewport .graph-node, #graph-viewport .graph-edge')].map((group) => group.getAttribute('aria-label')),
  );
  const inTree = await treeButtons(tab);
  const missing = names.filter((name) => {
    const index = inTree.indexOf(name);
    if (index < 0) return true;
    inTree.splice(index, 1);
    return false;
  });
  return { missing, drawn: names.length };
}
