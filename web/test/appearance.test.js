// Node appearance controls and type management, their logic without a page: image fitting and
// import refusals, the visual value and overrides rules, the markup's presets and escaping, the
// icon picker's choices, and which types may be removed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fitImageSize, resizeNodeImage } from '../studio/appearance/image-import.js';
import { iconChoicesHtml, iconCountText } from '../studio/appearance/icon-picker.js';
import { appearanceOverrides, nodeAppearanceHtml } from '../studio/appearance/node-appearance.js';
import { isNodeSize, sizeFieldsHtml } from '../studio/appearance/size-fields.js';
import { previewCaption, visualFieldsHtml, visualHint, visualValue } from '../studio/appearance/visual-editor.js';
import { typeRemovable, typeSummary } from '../studio/types-dialog.js';

const png = (length) => `data:image/png;base64,${'A'.repeat(length - 'data:image/png;base64,'.length)}`;

test('fitImageSize scales the larger side down to the limit, never up, rounding halves upwards', () => {
  const cases = [
    [[2000, 1000], { width: 512, height: 256 }],
    [[1000, 2000], { width: 256, height: 512 }],
    [[300, 200], { width: 300, height: 200 }],
    [[512, 512], { width: 512, height: 512 }],
    [[1024, 3], { width: 512, height: 2 }],
    [[5000, 1], { width: 512, height: 1 }],
    [[0, 0], { width: 1, height: 1 }],
    [[Number.NaN, undefined], { width: 1, height: 1 }],
  ];
  for (const [[width, height], fitted] of cases) assert.deepEqual(fitImageSize(width, height), fitted, `${width} x ${height}`);
  assert.deepEqual(fitImageSize(400, 100, 200), { width: 200, height: 50 });
});

// A page whose image "decodes" to the given natural size (or fails) and whose canvas gives the
// given data URL (or no 2D context); it records the drawing and the object URLs.
function fakePage({ natural = [2000, 1000], decodes = true, context = true, dataUrl = png(100) } = {}) {
  const seen = { drawn: null, quality: null, created: [], revoked: [] };
  const page = {
    createElement(tag) {
      if (tag === 'img') {
        const image = { naturalWidth: natural[0], naturalHeight: natural[1] };
        Object.defineProperty(image, 'src', { set: () => queueMicrotask(() => (decodes ? image.onload() : image.onerror())) });
        return image;
      }
      return {
        getContext: () =>
          context
            ? {
                set imageSmoothingQuality(value) {
                  seen.quality = value;
                },
                drawImage: (image, x, y, width, height) => {
                  seen.drawn = [x, y, width, height];
                },
              }
            : null,
        toDataURL: (type) => (type === 'image/png' ? dataUrl : 'wrong type'),
      };
    },
  };
  return { page, seen };
}

async function withObjectUrls(seen, run) {
  const { createObjectURL, revokeObjectURL } = URL;
  URL.createObjectURL = (file) => {
    seen.created.push(file);
    return 'blob:fake';
  };
  URL.revokeObjectURL = (url) => seen.revoked.push(url);
  try {
    return await run();
  } finally {
    Object.assign(URL, { createObjectURL, revokeObjectURL });
  }
}

test('resizeNodeImage draws the fitted PNG and releases the object URL', async () => {
  const { page, seen } = fakePage();
  const file = new Blob(['x'], { type: 'image/jpeg' });
  const visual = await withObjectUrls(seen, () => resizeNodeImage(file, page));
  assert.deepEqual(visual, { kind: 'image', dataUrl: png(100), width: 512, height: 256 });
  assert.deepEqual(seen.drawn, [0, 0, 512, 256]);
  assert.equal(seen.quality, 'high');
  assert.deepEqual(seen.revoked, ['blob:fake']);
});

test('resizeNodeImage refuses with a message and still releases the object URL', async () => {
  const cases = [
    [null, {}, 'Choose an image file, such as PNG, JPEG, WebP, GIF, or SVG.', 0],
    [new Blob(['x'], { type: 'text/plain' }), {}, 'Choose an image file, such as PNG, JPEG, WebP, GIF, or SVG.', 0],
    [new Blob(['x'], { type: 'image/png' }), { decodes: false }, 'This image could not be opened. Try a PNG or JPEG file.', 1],
    [new Blob(['x'], { type: 'image/png' }), { context: false }, 'This browser could not resize the image.', 1],
    [new Blob(['x'], { type: 'image/png' }), { dataUrl: png(1_500_001) }, 'This image could not be resized. Try a smaller PNG or JPEG file.', 1],
  ];
  for (const [file, options, message, released] of cases) {
    const { page, seen } = fakePage(options);
    await assert.rejects(withObjectUrls(seen, () => resizeNodeImage(file, page)), { message });
    assert.equal(seen.revoked.length, released, message);
    assert.equal(seen.created.length, released, message);
  }
  const { page, seen } = fakePage({ dataUrl: png(1_500_000) });
  const fits = await withObjectUrls(seen, () => resizeNodeImage(new Blob(['x'], { type: 'image/png' }), page));
  assert.equal(fits.dataUrl.length, 1_500_000);
});

test('the visual value follows the selected card, or is none while the type is inherited', () => {
  const icon = { kind: 'icon', name: 'car' };
  const image = { kind: 'image', dataUrl: png(40), width: 4, height: 2 };
  const cases = [
    [{ inheriting: true, kind: 'icon', icon }, undefined],
    [{ inheriting: false, kind: 'shape', icon, image }, { kind: 'shape' }],
    [{ inheriting: false, kind: 'icon', icon }, icon],
    [{ inheriting: false, kind: 'icon' }, 'Choose an icon for this node.'],
    [{ inheriting: false, kind: 'image', image }, image],
    [{ inheriting: false, kind: 'image', image, resizing: true }, 'Wait for the image to finish resizing.'],
    [{ inheriting: false, kind: 'image' }, 'Choose an image for this node.'],
  ];
  for (const [state, expected] of cases) {
    if (typeof expected === 'string') assert.throws(() => visualValue(state), { message: expected });
    else assert.deepEqual(visualValue(state), expected);
  }
});

test('the preview caption and the hint describe the chosen card', () => {
  const image = { kind: 'image', width: 512, height: 256 };
  const captions = [
    [{ kind: 'shape' }, 'Shape'],
    [{ kind: 'icon', icon: { kind: 'icon', name: 'car' } }, 'car'],
    [{ kind: 'icon' }, 'No icon selected'],
    [{ kind: 'image', image, resizing: true }, 'Resizing image…'],
    [{ kind: 'image', image }, '512 × 256'],
    [{ kind: 'image' }, 'No image selected'],
  ];
  for (const [state, caption] of captions) assert.equal(previewCaption(state), caption);
  const imageHint = 'Drag the size slider to resize the image. Proportions and original colors stay the same. Save changes to apply.';
  const otherHint = 'Size applies to shapes, icons, and images. Icons use the node color. Save changes to apply.';
  assert.equal(visualHint('image', 'shape'), imageHint);
  assert.equal(visualHint('shape', 'image'), imageHint);
  assert.equal(visualHint('icon', 'icon'), otherHint);
});

test('node sizes are whole numbers from 8 to 36', () => {
  for (const good of [8, 15, 36, '8', '36']) assert.equal(isNodeSize(good), true, String(good));
  for (const bad of [7, 37, 12.5, '', ' ', null, undefined, 'ten', Number.NaN]) assert.equal(isNodeSize(bad), false, String(bad));
});

test('the overrides are checked size, shape, colour, visual in that order and hold only own values', () => {
  const fine = { size: '20', inheritSize: false, shape: 'square', color: '#123abc', inheritColor: false, readVisual: () => ({ kind: 'shape' }) };
  assert.deepEqual(appearanceOverrides(fine), { size: 20, shape: 'square', color: '#123abc', visual: { kind: 'shape' } });
  const inherited = { size: '15', inheritSize: true, shape: '', color: 'not read', inheritColor: true, readVisual: () => undefined };
  assert.deepEqual(appearanceOverrides(inherited), {});
  const refuse = () => {
    throw new Error('Choose an icon for this node.');
  };
  const failures = [
    [{ ...fine, size: '40', shape: 'star', color: 'red', readVisual: refuse }, 'Choose a node size from 8 to 36.'],
    [{ ...fine, inheritSize: true, size: '', readVisual: refuse }, 'Choose a node size from 8 to 36.'],
    [{ ...fine, shape: 'star', color: 'red', readVisual: refuse }, 'Choose a valid node shape.'],
    [{ ...fine, color: 'red', readVisual: refuse }, 'Choose a valid node color.'],
    [{ ...fine, readVisual: refuse }, 'Choose an icon for this node.'],
  ];
  for (const [fields, message] of failures) assert.throws(() => appearanceOverrides(fields), { message });
  assert.deepEqual(appearanceOverrides({ ...fine, color: 'red', inheritColor: true }).color, undefined);
});

test('the visual and size fields are preset from the stored values', () => {
  const checked = (html) => /value="(\w+)" checked/.exec(html)[1];
  assert.equal(checked(visualFieldsHtml(undefined)), 'shape');
  assert.equal(checked(visualFieldsHtml({ kind: 'icon', name: 'car' })), 'icon');
  assert.equal(checked(visualFieldsHtml({ kind: 'image', dataUrl: png(30), width: 1, height: 1 })), 'image');
  assert.equal(checked(visualFieldsHtml({ kind: 'hologram' })), 'shape');
  assert.ok(visualFieldsHtml(undefined, true).includes('data-use-type-visual hidden>Use node type appearance</button>'));
  assert.ok(!visualFieldsHtml(undefined).includes('data-use-type-visual'));

  const typeFields = sizeFieldsHtml(21, { typeEditor: true });
  assert.ok(typeFields.includes('Default size (8–36)') && typeFields.includes('aria-label="Default node size"'));
  assert.ok(!typeFields.includes('inherit-size'));
  const nodeFields = sizeFieldsHtml('"><b>', { inherit: true });
  assert.ok(nodeFields.includes('name="inherit-size" checked> <span>Use type default size <span data-type-size></span></span>'));
  assert.ok(!nodeFields.includes('<b>'));
});

test('the node appearance section presets its fields and escapes the type colour', () => {
  const type = { id: 't', label: 'T', color: '#abcdef', shape: 'circle', size: 22 };
  const plain = nodeAppearanceHtml({ id: 'n', appearance: {} }, type, [type], false);
  assert.ok(plain.startsWith('<section class="appearance-section"><h3>NODE APPEARANCE</h3>'));
  assert.ok(plain.includes('id="type-color-swatch"') && plain.includes('<span id="type-color-value">#ABCDEF</span>'));
  assert.ok(plain.includes('value="22"') && plain.includes('name="inherit-size" checked'));
  assert.ok(plain.includes('name="inherit-color" checked') && plain.includes('<option value="" selected>Use node type shape</option>'));

  const own = { size: 30, shape: 'diamond', color: '#010203' };
  const detail = nodeAppearanceHtml({ id: 'n', appearance: own }, null, [type], true);
  assert.ok(detail.includes('id="detail-type-color-swatch"') && detail.includes('id="detail-type-color-value"'));
  assert.ok(detail.includes('value="30"') && !detail.includes('name="inherit-size" checked'));
  assert.ok(detail.includes('value="#010203"') && !detail.includes('name="inherit-color" checked'));
  assert.ok(detail.includes('<option value="diamond" selected>'));

  const hostile = nodeAppearanceHtml(undefined, { color: '"><img src=x onerror=alert(1)>' }, [], false);
  assert.ok(!hostile.includes('<img'));
});

test('the icon picker lists escaped choices, marks the current icon and counts the matches', () => {
  const html = iconChoicesHtml(['car', 'arrow-down'], 'car', 'red"><b>');
  assert.equal((html.match(/class="icon-choice/g) ?? []).length, 2);
  assert.ok(html.includes('data-icon-name="car" aria-label="car" title="car" aria-pressed="true"'));
  assert.ok(html.includes('data-icon-name="arrow-down" aria-label="arrow-down" title="arrow-down" aria-pressed="false"'));
  assert.ok(!html.includes('<b>'));
  assert.equal(iconCountText(35), '35 icons');
  assert.equal(iconCountText(0), 'No icons match. Try another name.');
});

test('a type can be removed only when another of its kind remains and nothing uses it', () => {
  const graph = {
    nodeTypes: [{ id: 'a' }, { id: 'b' }],
    edgeTypes: [{ id: 'only' }],
    nodes: [{ id: 'n', typeId: 'a' }],
    edges: [],
  };
  assert.equal(typeRemovable(graph, 'node', 'a'), false);
  assert.equal(typeRemovable(graph, 'node', 'b'), true);
  assert.equal(typeRemovable(graph, 'edge', 'only'), false);
  graph.edgeTypes.push({ id: 'other' });
  assert.equal(typeRemovable(graph, 'edge', 'only'), true);
  graph.edges.push({ id: 'e', typeId: 'only' });
  assert.equal(typeRemovable(graph, 'edge', 'only'), false);
});

test('a type row names the icon, "image" or the shape of a node type and the direction of a link type', () => {
  assert.equal(typeSummary('node', { shape: 'square', visual: { kind: 'icon', name: 'car' } }), 'car');
  assert.equal(typeSummary('node', { shape: 'square', visual: { kind: 'image' } }), 'image');
  assert.equal(typeSummary('node', { shape: 'square', visual: { kind: 'shape' } }), 'square');
  assert.equal(typeSummary('node', { shape: 'diamond' }), 'diamond');
  assert.equal(typeSummary('edge', { directed: true }), 'directed');
  assert.equal(typeSummary('edge', { directed: false }), 'undirected');
});
