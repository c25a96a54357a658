// Where the keyboard focus goes when what held it closes or is drawn again. A control that was
// removed (a hub drawn anew) or hidden (a closed dialog) drops the focus to the page's body, and the
// next Tab starts again at the top of the page. These helpers find the control that stands where
// the old one stood, or the next sensible one, and give it the focus.

/** Whether `element` can take the focus where the user sees it. */
export function isShown(element) {
  return (
    !!element?.isConnected &&
    typeof element.focus === 'function' &&
    !element.disabled &&
    !element.closest('[inert]') &&
    element.getClientRects().length > 0
  );
}

/** Whether the focus is nowhere the user sees: on the body, or on a removed or hidden element. */
export function focusLost(page) {
  const at = page.activeElement;
  return !at || at === page.body || at === page.documentElement || !isShown(at);
}

// The attributes that name a control among the page's markup, drawn anew or not.
const naming = ['id', 'data-action', 'data-id', 'data-select-node', 'data-select-edge', 'data-index', 'data-step'];

/**
 * The control of the page that stands for `element`: itself while it is in the page, else the one
 * drawn in its place (the same naming attributes and classes' first), or null.
 */
export function counterpart(page, element) {
  if (!element || element.isConnected) return element ?? null;
  const view = page.defaultView ?? globalThis;
  const escape = (value) => view.CSS.escape(value);
  const parts = naming.filter((name) => element.hasAttribute(name)).map((name) => `[${name}="${escape(element.getAttribute(name))}"]`);
  if (parts.length === 0) {
    const first = element.classList?.[0];
    if (!first) return null;
    parts.push(`.${escape(first)}`);
  }
  return page.querySelector(`${element.localName}${parts.join('')}`);
}

/**
 * Focuses the first shown of `candidates` (elements, selectors or null), without scrolling;
 * answers it, or null when none is shown.
 */
export function focusFirst(page, candidates) {
  for (const candidate of candidates) {
    const element = typeof candidate === 'string' ? page.querySelector(candidate) : candidate;
    if (isShown(element)) {
      element.focus({ preventScroll: true });
      return element;
    }
  }
  return null;
}
