// The icon catalogue and the node-visual check. The catalogue is built once, when the page
// starts, from Lucide's table of export names through the same naming rule that the build uses
// for the native icon-name list, so the page and the native validator accept the same names.
// Offers: iconRegistry, iconNames, isIconName, searchIcons, iconSvg, isValidVisual and the image
// limits maxImageSide and maxImageDataUrl.

import { icons } from 'lucide';
import { buildIconRegistry, sortedIconNames } from './icon-catalogue.js';
import { escapeHtml } from './dom.js';

/** The largest side of an image visual, in pixels. */
export const maxImageSide = 512;

/** The longest image data URL of an image visual, in characters. */
export const maxImageDataUrl = 1_500_000;

/** Catalogue name -> the icon's drawing, a list of [element name, attributes] pairs. */
export const iconRegistry = buildIconRegistry(icons);

/** Every catalogue name, sorted by character code. */
export const iconNames = Object.freeze(sortedIconNames(iconRegistry));

const pngDataUrl = /^data:image\/png;base64,[A-Za-z0-9+/]+={0,2}$/;

/** True when the catalogue holds exactly this name (case-sensitive). */
export function isIconName(name) {
  return typeof name === 'string' && iconRegistry.has(name);
}

/**
 * Catalogue names, in catalogue order, that contain the search text once it is trimmed,
 * lower-cased and each run of whitespace made one hyphen (so "arrow down" finds arrow-down).
 * An empty search gives every name.
 */
export function searchIcons(text = '') {
  const needle = String(text ?? '').trim().toLowerCase().replace(/\s+/g, '-');
  return iconNames.filter((name) => name.includes(needle));
}

function openingTag(name, attributes) {
  const written = attributes.map(([key, value]) => `${key}="${escapeHtml(value)}"`);
  return written.length ? `<${name} ${written.join(' ')}>` : `<${name}>`;
}

/**
 * The icon as inline SVG markup drawn in the colour, or '' for a name outside the catalogue.
 * The namespace is written out so that the markup also decodes as a standalone image (the 3D
 * view loads it from a data URL, where no HTML parser supplies the namespace).
 */
export function iconSvg(name, color = 'currentColor') {
  if (!isIconName(name)) return '';
  const root = openingTag('svg', [
    ['xmlns', 'http://www.w3.org/2000/svg'],
    ['viewBox', '0 0 24 24'],
    ['width', '24'],
    ['height', '24'],
    ['fill', 'none'],
    ['stroke', color],
    ['stroke-width', '2'],
    ['stroke-linecap', 'round'],
    ['stroke-linejoin', 'round'],
    ['aria-hidden', 'true'],
  ]);
  const body = iconRegistry
    .get(name)
    .map(([element, attributes]) => `${openingTag(element, Object.entries(attributes))}</${element}>`)
    .join('');
  return `${root}${body}</svg>`;
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isImageSide(value) {
  return Number.isInteger(value) && value > 0 && value <= maxImageSide;
}

/**
 * The check of a node visual (a node type's default or a node's override): a plain shape, a
 * catalogue icon, or a small PNG picture, each with exactly its own members.
 */
export function isValidVisual(value) {
  if (!isPlainObject(value)) return false;
  const keyCount = Object.keys(value).length;
  switch (value.kind) {
    case 'shape':
      return keyCount === 1;
    case 'icon':
      return keyCount === 2 && isIconName(value.name);
    case 'image':
      return (
        keyCount === 4 &&
        isImageSide(value.width) &&
        isImageSide(value.height) &&
        typeof value.dataUrl === 'string' &&
        value.dataUrl.length <= maxImageDataUrl &&
        pngDataUrl.test(value.dataUrl)
      );
    default:
      return false;
  }
}
