// How a node looks, drawn from its resolved appearance {size, shape, color, visual}: the fitted
// box of a picture, the small symbol shown in lists and editors (HTML text), and the node's glyph
// in the 2D view (an SVG element centred on 0,0). Glyphs are drawn for a node of size 15; the
// view scales them by size / 15. Offers: visualBox, nodeSymbolHtml and nodeGlyph.

import { escapeHtml, svgElement } from './dom.js';
import { iconRegistry, iconSvg } from './icons.js';

const glyphSide = 30;
const shapePaint = { stroke: '#d4e8e1', 'stroke-opacity': '.33', 'stroke-width': '1.5' };

function isSide(value) {
  return Number.isFinite(value) && value > 0;
}

/**
 * The box a visual fills within a square of the side: a picture keeps its ratio with its longer
 * side made the side; every other visual, and a picture without a usable size, fills the square.
 */
export function visualBox(visual, side) {
  if (visual?.kind !== 'image' || !isSide(visual.width) || !isSide(visual.height)) return { width: side, height: side };
  if (visual.width >= visual.height) return { width: side, height: (side * visual.height) / visual.width };
  return { width: (side * visual.width) / visual.height, height: side };
}

/** The node's small symbol as HTML text: its icon, its picture or its coloured shape. */
export function nodeSymbolHtml(appearance) {
  const visual = appearance.visual ?? { kind: 'shape' };
  const color = escapeHtml(appearance.color);
  if (visual.kind === 'icon') {
    return `<span class="entity-symbol node-visual-symbol" style="color:${color}" aria-hidden="true">${iconSvg(visual.name)}</span>`;
  }
  if (visual.kind === 'image') {
    return `<span class="entity-symbol node-visual-symbol" aria-hidden="true"><img src="${escapeHtml(visual.dataUrl)}" alt=""></span>`;
  }
  return `<span class="entity-symbol ${escapeHtml(appearance.shape)}" style="--swatch:${color}" aria-hidden="true"><i></i></span>`;
}

function iconGlyph(name, color) {
  const glyph = svgElement('svg', {
    class: 'node-visual node-icon',
    'data-icon': name,
    x: -glyphSide / 2,
    y: -glyphSide / 2,
    width: glyphSide,
    height: glyphSide,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: color ?? 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
  });
  for (const [element, attributes] of iconRegistry.get(name) ?? []) glyph.appendChild(svgElement(element, attributes));
  return glyph;
}

function shapeGlyph(shape, color) {
  const paint = { fill: color, ...shapePaint };
  if (shape === 'diamond') return svgElement('path', { d: 'M 0 -17 L 17 0 L 0 17 L -17 0 Z', ...paint });
  if (shape === 'square') {
    const half = glyphSide / 2;
    return svgElement('rect', { x: -half, y: -half, width: glyphSide, height: glyphSide, rx: 5, ...paint });
  }
  return svgElement('circle', { r: glyphSide / 2, ...paint });
}

/** The node's glyph for the 2D view, an SVG element centred on 0,0 for a node of size 15. */
export function nodeGlyph(appearance) {
  const visual = appearance.visual ?? { kind: 'shape' };
  if (visual.kind === 'image') {
    const { width, height } = visualBox(visual, glyphSide);
    return svgElement('image', {
      class: 'node-visual node-image',
      x: -width / 2,
      y: -height / 2,
      width,
      height,
      href: visual.dataUrl,
      preserveAspectRatio: 'xMidYMid meet',
    });
  }
  if (visual.kind === 'icon') return iconGlyph(visual.name, appearance.color);
  return shapeGlyph(appearance.shape, appearance.color);
}
