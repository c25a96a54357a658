// The node editor's appearance section in Chromium, inside the real openEditor and style sheet:
// what follows the node type and what the node stores, the size and colour switches, the way
// back to the type's appearance, and image imports where only the newest choice lands.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { openTestPage, skip } from './harness.mjs';

let page;
let tab;
let problems = [];

before(async () => {
  if (skip) return;
  page = await openTestPage(fileURLToPath(new URL('./appearance-page.mjs', import.meta.url)), 'appearance', { viewport: { width: 1280, height: 900 } });
  ({ tab, problems } = page);
  assert.equal(await tab.evaluate(() => typeof globalThis.appearanceTest?.open), 'function');
});

after(() => page?.close());

const open = (node, inDetail = false) => tab.evaluate(([n, d]) => globalThis.appearanceTest.open(n, d), [node, inDetail]);
const overrides = () => tab.evaluate(() => {
  try {
    return globalThis.appearanceTest.overrides();
  } catch (error) {
    return error.message;
  }
});
const value = (selector) => tab.locator(selector).inputValue();
const checked = (selector) => tab.locator(selector).isChecked();
const caption = () => tab.locator('#editor-form [data-visual-preview] .node-visual-preview-caption').textContent();
const field = (name) => `#editor-form [name="${name}"]`;

test('a node without overrides follows its type, including the type icon', { skip, timeout: 30_000 }, async () => {
  await open({ id: 'n1', typeId: 'beacon', label: 'Lamp' });
  assert.equal(await tab.locator('#editor-form .appearance-section > h3').textContent(), 'NODE APPEARANCE');
  assert.ok(await checked('#editor-form input[name="visual-kind"][value="icon"]'));
  assert.equal(await caption(), 'lightbulb');
  assert.ok(await tab.locator('[data-use-type-visual]').isHidden());
  assert.deepEqual(
    [await value(field('appearance-size')), await checked(field('inherit-size')), await tab.locator('[data-type-size]').textContent()],
    ['20', true, '(20)'],
  );
  assert.equal(await tab.locator('#type-color-value').textContent(), '#AA5500');
  assert.equal(await value(field('appearance-color')), '#aa5500');
  assert.deepEqual(await overrides(), {});
  await tab.click('#editor-dialog button[type="submit"]');
  assert.deepEqual(await tab.evaluate(() => globalThis.appearanceTest.saved.at(-1)), {});
});

test('choosing the shape card stores a shape; "Use node type appearance" goes back', { skip, timeout: 30_000 }, async () => {
  await open({ id: 'n1', typeId: 'beacon', label: 'Lamp' });
  await tab.click('#editor-form .node-visual-card:has(input[value="shape"])');
  assert.ok(await tab.locator('[data-use-type-visual]').isVisible());
  assert.ok(await tab.locator(field('appearance-shape')).isVisible());
  assert.equal(await caption(), 'Shape');
  assert.deepEqual(await overrides(), { visual: { kind: 'shape' } });
  await tab.click('[data-use-type-visual]');
  assert.ok(await checked('#editor-form input[name="visual-kind"][value="icon"]'));
  assert.ok(await tab.locator('[data-use-type-visual]').isHidden());
  assert.deepEqual(await overrides(), {});
  await tab.click('#editor-form .node-visual-card:has(input[value="image"])');
  assert.equal(await overrides(), 'Choose an image for this node.');
  assert.ok(await tab.locator('.type-color-default').isHidden());
  assert.ok(await tab.locator('.color-controls').isHidden());
});

test('the size slider and the colour field become overrides until their switches are ticked again', { skip, timeout: 30_000 }, async () => {
  await open({ id: 'n1', typeId: 'place', label: 'Harbour' });
  await tab.locator('#editor-form [data-size-slider]').evaluate((slider) => {
    slider.value = '30';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await checked(field('inherit-size')), false);
  assert.deepEqual(await overrides(), { size: 30 });
  assert.equal(await tab.locator('#editor-form [data-visual-preview] svg g').getAttribute('transform'), 'scale(2)');
  await tab.check(field('inherit-size'));
  assert.equal(await value(field('appearance-size')), '12');
  assert.equal(await value('#editor-form [data-size-slider]'), '12');

  await tab.locator(field('appearance-color')).fill('#123456');
  assert.equal(await checked(field('inherit-color')), false);
  await tab.selectOption(field('appearance-shape'), 'square');
  assert.deepEqual(await overrides(), { shape: 'square', color: '#123456' });
  await tab.check(field('inherit-color'));
  assert.equal(await value(field('appearance-color')), '#3366cc');
  await tab.fill(field('appearance-size'), '40');
  assert.equal(await overrides(), 'Choose a node size from 8 to 36.');
});

test('changing the node type updates the type colour, the inherited colour, size and look', { skip, timeout: 30_000 }, async () => {
  await open({ id: 'n2', typeId: 'beacon', label: 'Hut', appearance: { shape: 'circle' } }, true);
  assert.equal(await tab.locator('#detail-form').count(), 1);
  await tab.selectOption('#detail-form [name="typeId"]', 'place');
  assert.equal(await tab.locator('#detail-type-color-value').textContent(), '#3366CC');
  assert.equal(await value('#detail-form [name="appearance-color"]'), '#3366cc');
  assert.equal(await value('#detail-form [name="appearance-size"]'), '12');
  assert.ok(await checked('#detail-form input[name="visual-kind"][value="shape"]'));
  assert.equal(await tab.locator('#detail-form [data-visual-preview] circle').count(), 1, 'the node keeps its own circle');
  assert.deepEqual(await overrides(), { shape: 'circle' });
  await tab.evaluate(() => {
    document.getElementById('detail-dialog').close();
    document.getElementById('detail-content').replaceChildren();
  });
});

test('of two images chosen in a row only the newer one lands; a refusal keeps the held image', { skip, timeout: 30_000 }, async () => {
  await open({ id: 'n3', typeId: 'place', label: 'Map' });
  await tab.click('#editor-form .node-visual-card:has(input[value="image"])');
  const sizes = await tab.evaluate(async () => {
    const input = document.querySelector('#editor-form [data-node-image]');
    const picture = async (width, height) => {
      const canvas = new OffscreenCanvas(width, height);
      canvas.getContext('2d').fillRect(0, 0, width, height);
      return new File([await canvas.convertToBlob({ type: 'image/png' })], `${width}.png`, { type: 'image/png' });
    };
    const choose = (file) => {
      const files = new DataTransfer();
      files.items.add(file);
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    };
    choose(await picture(1400, 700));
    choose(await picture(300, 200));
    const during = document.querySelector('#editor-form [data-visual-preview] .node-visual-preview-caption').textContent;
    await globalThis.appearanceTest.imported();
    const held = globalThis.appearanceTest.overrides().visual;
    choose(new File(['plain'], 'notes.txt', { type: 'text/plain' }));
    await globalThis.appearanceTest.imported();
    return { during, held: [held.width, held.height], after: globalThis.appearanceTest.overrides().visual.width };
  });
  assert.deepEqual(sizes, { during: 'Resizing image…', held: [300, 200], after: 300 });
  assert.equal(await tab.locator('#editor-form [data-visual-error]').textContent(), 'Choose an image file, such as PNG, JPEG, WebP, GIF, or SVG.');
  assert.equal(await caption(), '300 × 200');
  assert.equal(await tab.locator('#editor-form [data-visual-preview] image').count(), 1);
  assert.deepEqual(problems, []);
});
