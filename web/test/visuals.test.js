import { test } from 'node:test';
import assert from 'node:assert/strict';
import { iconRegistry, iconSvg } from '../shared/icons.js';
import { nodeGlyph, nodeSymbolHtml, visualBox } from '../shared/visuals.js';

const svgNamespace = 'http://www.w3.org/2000/svg';

// Just enough of a document for svgElement: elements that record their attributes and children.
globalThis.document = {
  createElementNS(namespace, tag) {
    return {
      namespace,
      tag,
      attributes: {},
      children: [],
      setAttribute(name, value) {
        this.attributes[name] = value;
      },
      appendChild(child) {
        this.children.push(child);
        return child;
      },
    };
  },
};

const png = 'data:image/png;base64,iVBORw0KGgo=';
const paint = { fill: '#f2a967', stroke: '#d4e8e1', 'stroke-opacity': '.33', 'stroke-width': '1.5' };

test('visualBox fits a picture by its longer side and fills the square otherwise', () => {
  const cases = [
    [{ kind: 'image', width: 512, height: 256 }, 30, { width: 30, height: 15 }],
    [{ kind: 'image', width: 10, height: 20 }, 30, { width: 15, height: 30 }],
    [{ kind: 'image', width: 7, height: 7 }, 30, { width: 30, height: 30 }],
    [{ kind: 'image', width: 0, height: 20 }, 30, { width: 30, height: 30 }],
    [{ kind: 'image', width: 'wide', height: Number.NaN }, 30, { width: 30, height: 30 }],
    [{ kind: 'icon', name: 'user' }, 24, { width: 24, height: 24 }],
    [undefined, 30, { width: 30, height: 30 }],
  ];
  for (const [visual, side, box] of cases) assert.deepEqual(visualBox(visual, side), box, JSON.stringify(visual));
});

test('symbols: icon in the colour, picture without colour, shape as a class, all escaped', () => {
  const color = '#fff" onload="x';
  const escaped = '#fff&quot; onload=&quot;x';
  const cases = [
    [{ color, visual: { kind: 'icon', name: 'user' } },
      `<span class="entity-symbol node-visual-symbol" style="color:${escaped}" aria-hidden="true">${iconSvg('user')}</span>`],
    [{ color, visual: { kind: 'image', dataUrl: 'a"b<c', width: 4, height: 4 } },
      '<span class="entity-symbol node-visual-symbol" aria-hidden="true"><img src="a&quot;b&lt;c" alt=""></span>'],
    [{ color, shape: 'diamond' },
      `<span class="entity-symbol diamond" style="--swatch:${escaped}" aria-hidden="true"><i></i></span>`],
    [{ color: 'red', shape: 'hex"agon', visual: { kind: 'shape' } },
      '<span class="entity-symbol hex&quot;agon" style="--swatch:red" aria-hidden="true"><i></i></span>'],
  ];
  for (const [appearance, html] of cases) assert.equal(nodeSymbolHtml({ size: 15, ...appearance }), html);
  assert.ok(iconSvg('user').includes('stroke="currentColor"'));
});

test('shape glyphs: diamond, rounded square, and a circle for anything else', () => {
  const cases = [
    ['diamond', 'path', { d: 'M 0 -17 L 17 0 L 0 17 L -17 0 Z' }],
    ['square', 'rect', { x: '-15', y: '-15', width: '30', height: '30', rx: '5' }],
    ['circle', 'circle', { r: '15' }],
    ['hexagon', 'circle', { r: '15' }],
    [undefined, 'circle', { r: '15' }],
  ];
  for (const [shape, tag, geometry] of cases) {
    const glyph = nodeGlyph({ size: 15, shape, color: '#f2a967' });
    assert.equal(glyph.namespace, svgNamespace);
    assert.equal(glyph.tag, tag, String(shape));
    assert.deepEqual(glyph.attributes, { ...geometry, ...paint }, String(shape));
  }
});

test('a picture glyph is centred in its fitted box', () => {
  const glyph = nodeGlyph({ size: 15, color: 'red', visual: { kind: 'image', dataUrl: png, width: 512, height: 256 } });
  assert.equal(glyph.tag, 'image');
  assert.deepEqual(glyph.attributes, {
    class: 'node-visual node-image',
    x: '-15',
    y: '-7.5',
    width: '30',
    height: '15',
    href: png,
    preserveAspectRatio: 'xMidYMid meet',
  });
});

test('an icon glyph nests the icon drawing as SVG elements stroked in the colour', () => {
  const glyph = nodeGlyph({ size: 15, color: '#80c6df', visual: { kind: 'icon', name: 'user' } });
  assert.equal(glyph.tag, 'svg');
  assert.equal(glyph.attributes.class, 'node-visual node-icon');
  assert.equal(glyph.attributes['data-icon'], 'user');
  for (const [name, value] of [['x', '-15'], ['y', '-15'], ['width', '30'], ['height', '30'], ['viewBox', '0 0 24 24'],
    ['stroke', '#80c6df'], ['fill', 'none']]) {
    assert.equal(glyph.attributes[name], value, name);
  }
  const drawing = iconRegistry.get('user');
  assert.ok(drawing.length > 0);
  assert.deepEqual(glyph.children.map((child) => [child.namespace, child.tag, child.attributes]),
    drawing.map(([tag, attributes]) => [svgNamespace, tag, attributes]));

  const unknown = nodeGlyph({ size: 15, color: 'red', visual: { kind: 'icon', name: 'no-such-icon' } });
  assert.equal(unknown.tag, 'svg');
  assert.equal(unknown.attributes['data-icon'], 'no-such-icon');
  assert.deepEqual(unknown.children, []);
});
