// Small DOM helpers shared by every screen of the studio and the viewer page: looking up one
// element, escaping text for HTML template strings (and isolating user text in them), making SVG
// elements, and writes that leave an element alone when it already shows the value (a redraw of a
// bar then costs no style, layout or paint where nothing changed: rewriting the same text still
// replaces its text node).

const svgNamespace = 'http://www.w3.org/2000/svg';

const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** The first element of the page that matches the selector, or null. */
export function query(selector) {
  return globalThis.document.querySelector(selector);
}

/**
 * The value as text that is safe inside HTML text and quoted attribute values: null and
 * undefined give an empty text; the five markup characters become entities in one pass, so an
 * existing entity is escaped again rather than trusted.
 */
export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (character) => entities[character]);
}

// What can give a text a direction of its own and reorder the words beside it: the letters and
// digits of the right-to-left scripts (the blocks Unicode keeps for them) and every direction mark
// and control. A text without any of them reads left to right like the words around it.
const directional = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}\p{Bidi_Control}]/u;

/** True when user text `text` must be isolated from the words around it (see `isolatedHtml`). */
export function needsIsolation(text) {
  return directional.test(text);
}

/**
 * User text (a label, a name, a title) as HTML isolated from the words around it: the escaped
 * text, in a `<bdi>` element when it holds right-to-left letters or direction controls. Its
 * direction is then its own text's, and its controls (an unterminated right-to-left override or
 * isolate) end with it, so they reorder nothing the system writes beside it. The text itself is
 * left exactly as it is; a text without such characters is drawn as before, in the same run as
 * the words around it.
 */
export function isolatedHtml(value) {
  const text = escapeHtml(value);
  return needsIsolation(text) ? `<bdi>${text}</bdi>` : text;
}

/** A new element in the SVG namespace with the attributes set in the record's order. */
export function svgElement(tag, attributes = {}) {
  const element = globalThis.document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, String(value));
  return element;
}

/** Sets the element's text unless it already reads so. */
export function writeText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

/** Sets the attribute unless it already has the value. */
export function writeAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

/** Sets a reflected property such as `hidden`, `disabled` or `title` unless it already has the value. */
export function writeProperty(element, name, value) {
  if (element[name] !== value) element[name] = value;
}
