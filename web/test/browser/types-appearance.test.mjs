// Type management and the node appearance controls in the real studio page, driven as a user
// through the test host: the "Graph types" list, adding a node type shown as an icon picked in
// the icon picker, importing a picture through "Choose image…", editing a relationship type,
// and removing types; each change must reach the document the autosave stores in the library.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { launchBrowser, newPage, paths, skip, startHost, storedRecord, waitFor } from './harness.mjs';

let host;
let browser;
let tab;
const problems = [];

const stored = async () => (await storedRecord(host)).graph;

/** Waits until the autosaved document satisfies `check`; answers that document. */
const storedWhen = (check, what) =>
  waitFor(async () => {
    const graph = await stored().catch(() => null);
    return graph && check(graph) ? graph : null;
  }, what);

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
/** A width x height RGB PNG with a horizontal colour ramp. */
function pngImage(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x += 1) row.set([(x * 255) / width, 120, 200], 1 + x * 3);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const dialog = '#editor-dialog';
const text = (selector) => tab.locator(selector).first().textContent();
const rows = () =>
  tab.evaluate(() =>
    [...document.querySelectorAll('#editor-dialog .type-admin-row')].map((row) => {
      const remove = row.querySelector('[data-action="delete-type"]');
      return { text: row.querySelector('span').textContent, kind: remove.dataset.kind, id: remove.dataset.id, removable: !remove.disabled, title: remove.title };
    }),
  );

async function openTypes() {
  await tab.click('[data-action="manage-types"]');
  await tab.waitForSelector(`${dialog}[open] .type-admin-row`);
}

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  await tab.setViewportSize({ width: 1280, height: 900 });
  tab.on('pageerror', (error) => problems.push(error.message));
  await tab.goto(host.url('/'));
  await tab.waitForSelector('#graph-viewport > .graph-node');
  await waitFor(async () => !(await tab.evaluate(() => document.getElementById('app').inert)), 'the restore to end');
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test('the types list shows every type, and types in use cannot be removed', { skip, timeout: 60_000 }, async () => {
  const graph = await stored();
  await openTypes();
  assert.equal(await text(`${dialog} .detail-kicker`), 'GRAPH / TYPES');
  assert.equal(await text(`${dialog} h2`), 'Graph types');
  const listed = await rows();
  assert.equal(listed.length, graph.nodeTypes.length + graph.edgeTypes.length);
  assert.deepEqual(listed[0], { text: `${graph.nodeTypes[0].label} · ${graph.nodeTypes[0].shape}`, kind: 'node', id: graph.nodeTypes[0].id, removable: false, title: 'In use or last type' });
  assert.equal(listed.at(-1).text, `${graph.edgeTypes.at(-1).label} · directed`);
  assert.ok(listed.every((row) => !row.removable), 'every example type is in use');
  // A disabled button ignores the click: nothing is removed.
  await tab.evaluate(() => document.querySelector('#editor-dialog [data-action="delete-type"]').click());
  assert.equal((await rows()).length, listed.length);
  await tab.click(`${dialog} [data-action="close-dialog"]`);
});

test('a new node type shown as an icon chosen in the icon picker is stored last', { skip, timeout: 60_000 }, async () => {
  await openTypes();
  await tab.click(`${dialog} [data-action="add-type"][data-kind="node"]`);
  assert.equal(await text(`${dialog} h2`), 'Add a type');
  assert.equal(await text(`${dialog} .detail-kicker`), 'CONFIGURATION / NODE');
  await tab.fill('#editor-form [name="label"]', '  Beacon  ');
  await tab.click('#editor-form .node-visual-card:has(input[value="icon"])');
  assert.equal(await text('[data-visual-preview] .node-visual-preview-caption'), 'No icon selected');
  assert.ok(await tab.locator('#editor-form [name="shape"]').isHidden(), 'the shape field hides for icons');
  await tab.click('#editor-form button[type="submit"], #editor-dialog button[type="submit"]');
  assert.equal(await text('#dialog-error'), 'Choose an icon for this node.');

  // Escape leaves the picker without choosing and hands the focus back.
  await tab.click('[data-choose-icon]');
  await tab.waitForSelector('dialog.icon-picker[open]');
  assert.equal(await text('dialog.icon-picker [data-icon-status]'), '2122 icons');
  await tab.keyboard.press('Escape');
  assert.equal(await tab.locator('dialog.icon-picker').count(), 0);
  assert.ok(await tab.evaluate(() => document.activeElement.matches('[data-choose-icon]')));
  assert.ok(await tab.evaluate(() => document.getElementById('editor-dialog').open), 'the type editor stays open');

  await tab.click('[data-choose-icon]');
  await tab.fill('dialog.icon-picker [data-icon-search]', '  Arrow   down ');
  const names = await tab.evaluate(() => [...document.querySelectorAll('dialog.icon-picker .icon-choice')].map((choice) => choice.dataset.iconName));
  assert.ok(names.length > 10 && names.every((name) => name.includes('arrow-down')), names.join());
  assert.equal(names[0], 'aarrow-down');
  assert.equal(await text('dialog.icon-picker [data-icon-status]'), `${names.length} icons`);
  await tab.fill('dialog.icon-picker [data-icon-search]', 'no such icon at all');
  assert.equal(await text('dialog.icon-picker [data-icon-status]'), 'No icons match. Try another name.');
  await tab.fill('dialog.icon-picker [data-icon-search]', 'arrow down');
  await tab.click('dialog.icon-picker [data-icon-name="arrow-down"]');
  assert.equal(await tab.locator('dialog.icon-picker').count(), 0);
  assert.equal(await text('[data-visual-preview] .node-visual-preview-caption'), 'arrow-down');
  await tab.click(`${dialog} button[type="submit"]`);
  assert.equal(await tab.evaluate(() => document.getElementById('editor-dialog').open), false);

  const graph = await storedWhen((g) => g.nodeTypes.at(-1).label === 'Beacon', 'the new type to be saved');
  const added = graph.nodeTypes.at(-1);
  assert.match(added.id, /^node-type-/);
  assert.deepEqual({ ...added, id: undefined }, { id: undefined, label: 'Beacon', color: '#7dc3ba', shape: 'circle', visual: { kind: 'icon', name: 'arrow-down' }, size: 15 });

  await openTypes();
  const listed = (await rows()).filter((row) => row.kind === 'node');
  assert.deepEqual(listed.at(-1), { text: 'Beacon · arrow-down', kind: 'node', id: added.id, removable: true, title: '' });
  await tab.click(`${dialog} [data-action="close-dialog"]`);
});

test('a picture chosen with "Choose image…" is fitted into 512 pixels and stored as PNG', { skip, timeout: 60_000 }, async () => {
  const { nodeTypes } = await stored();
  const beacon = nodeTypes.find((type) => type.label === 'Beacon');
  await openTypes();
  await tab.click(`${dialog} [data-action="edit-type"][data-id="${beacon.id}"]`);
  assert.equal(await text(`${dialog} h2`), 'Edit type');
  assert.ok(await tab.locator('#editor-form .node-visual-card input[value="icon"]').isChecked());
  await tab.fill('#editor-form [name="label"]', 'Lighthouse');
  await tab.click('#editor-form .node-visual-card:has(input[value="image"])');
  assert.equal(await text('[data-visual-preview] .node-visual-preview-caption'), 'No image selected');
  assert.ok(await tab.locator('#editor-form [name="color"]').isHidden(), 'the colour hides for pictures');
  assert.match(await text('[data-visual-hint]'), /^Drag the size slider to resize the image\./);

  await tab.setInputFiles('#editor-form [data-node-image]', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await waitFor(() => tab.locator('[data-visual-error]').textContent(), 'the refusal');
  assert.equal(await text('[data-visual-error]'), 'Choose an image file, such as PNG, JPEG, WebP, GIF, or SVG.');

  await tab.setInputFiles('#editor-form [data-node-image]', { name: 'wide.png', mimeType: 'image/png', buffer: pngImage(2000, 1000) });
  await waitFor(async () => (await text('[data-visual-preview] .node-visual-preview-caption')) === '512 × 256', 'the fitted size');
  assert.equal(await text('[data-visual-error]'), '');
  assert.equal(await tab.locator('#editor-form [data-node-image]').inputValue(), '');
  // The slider sets the type's default size.
  await tab.locator('#editor-form [data-size-slider]').evaluate((slider) => {
    slider.value = '24';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await tab.locator('#editor-form [name="appearance-size"]').inputValue(), '24');
  assert.equal(await tab.locator('[data-visual-preview] svg g').getAttribute('transform'), 'scale(1.6)');
  await tab.click(`${dialog} button[type="submit"]`);

  const graph = await storedWhen((g) => g.nodeTypes.some((type) => type.label === 'Lighthouse'), 'the edited type');
  const edited = graph.nodeTypes.find((type) => type.id === beacon.id);
  assert.equal(edited.size, 24);
  assert.equal(edited.visual.kind, 'image');
  assert.deepEqual([edited.visual.width, edited.visual.height], [512, 256]);
  assert.match(edited.visual.dataUrl, /^data:image\/png;base64,/);
  assert.equal(edited.shape, 'circle', 'the hidden shape field is still stored');
  await openTypes();
  assert.equal((await rows()).find((row) => row.id === beacon.id).text, 'Lighthouse · image');
  await tab.click(`${dialog} [data-action="close-dialog"]`);
});

test('editing a relationship type keeps its id and sets its direction', { skip, timeout: 60_000 }, async () => {
  const before = (await stored()).edgeTypes[0];
  await openTypes();
  await tab.click(`${dialog} [data-action="edit-type"][data-kind="edge"][data-id="${before.id}"]`);
  assert.equal(await text(`${dialog} .detail-kicker`), 'CONFIGURATION / RELATIONSHIP');
  assert.equal(await tab.locator('#editor-form [name="directed"]').inputValue(), 'true');
  await tab.fill('#editor-form [name="label"]', '   ');
  await tab.click(`${dialog} button[type="submit"]`);
  assert.equal(await text('#dialog-error'), 'Give this type a name.');
  await tab.fill('#editor-form [name="label"]', 'kept safe');
  await tab.selectOption('#editor-form [name="directed"]', 'false');
  await tab.click(`${dialog} button[type="submit"]`);
  const graph = await storedWhen((g) => g.edgeTypes[0].label === 'kept safe', 'the edited relationship type');
  assert.deepEqual(graph.edgeTypes[0], { ...before, label: 'kept safe', directed: false });
});

test('removing an unused type drops it, rebuilds the list and resets the filter that showed it', { skip, timeout: 60_000 }, async () => {
  const { nodeTypes } = await stored();
  const lighthouse = nodeTypes.find((type) => type.label === 'Lighthouse');
  await tab.click(`#type-filters [data-filter="${lighthouse.id}"]`);
  assert.equal(await tab.evaluate(() => document.querySelector('#type-filters .filter-item.active').dataset.filter), lighthouse.id);
  await openTypes();
  await tab.click(`${dialog} [data-action="delete-type"][data-id="${lighthouse.id}"]`);
  assert.ok(await tab.evaluate(() => document.getElementById('editor-dialog').open), 'the list stays open');
  const listed = await rows();
  assert.ok(!listed.some((row) => row.id === lighthouse.id));
  assert.equal(listed.filter((row) => row.kind === 'node').length, nodeTypes.length - 1);
  assert.equal(await tab.evaluate(() => document.querySelector('#type-filters .filter-item.active').dataset.filter), 'all');
  await tab.click(`${dialog} [data-action="close-dialog"]`);
  const graph = await storedWhen((g) => !g.nodeTypes.some((type) => type.id === lighthouse.id), 'the removal');
  assert.equal(graph.nodeTypes.length, nodeTypes.length - 1);
  assert.deepEqual(problems, []);
});
