// The planner's library of a graph larger than its first screens, in Chromium inside the real
// studio markup: the items past the first ones open as empty stand-ins for runs of rows, at their
// height, and are filled as they come near the view, by scrolling or by the keyboard; scrolled through, the library
// holds every entry once and in order, and a deep item adds its entry and its attachments as any.
// Closed and opened again in one task, the planner still fills its library.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { openTestPage, skip, waitFor } from './harness.mjs';
import { shownLibraryItems } from '../../studio/planning/planner-markup.js';

let page;
let tab;
let problems = [];

const nodeCount = 180;
const linkCount = 240;
const graph = {
  nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' }],
  edgeTypes: [{ id: 'knows', label: 'knows', color: '#c0c0c0', directed: true }],
  nodes: Array.from({ length: nodeCount }, (_, i) => ({ id: `n${i}`, typeId: 'person', label: `Person ${i}`, attachmentIds: [] })),
  edges: Array.from({ length: linkCount }, (_, i) => ({
    id: `e${i}`,
    sourceId: `n${i % nodeCount}`,
    targetId: `n${(i * 7 + 1) % nodeCount}`,
    typeId: 'knows',
    attachmentIds: i === linkCount - 1 ? ['memo', 'photo'] : [],
  })),
  attachments: [
    { id: 'memo', name: 'memo.txt', mime: 'text/plain', path: 'assets/memo.txt', description: 'The first memo' },
    { id: 'photo', name: 'photo.jpg', mime: 'image/jpeg', path: 'assets/photo.jpg' },
  ],
};
// The full graph, every node and link, and the last link's two attachments.
const entryCount = 1 + nodeCount + linkCount + 2;

before(async () => {
  if (skip) return;
  page = await openTestPage(fileURLToPath(new URL('./planner-page.mjs', import.meta.url)), 'planner', { viewport: { width: 1440, height: 900 } });
  ({ tab, problems } = page);
});

after(() => page?.close());

const library = () =>
  tab.evaluate(() => {
    const items = [...document.querySelectorAll('#planning-dialog .planner-library .planner-item')];
    const deferred = [...document.querySelectorAll('#planning-dialog .planner-library [data-deferred]')];
    const rowHeight = items[0].getBoundingClientRect().height;
    return {
      items: items.length,
      deferred: deferred.reduce((sum, standIn) => sum + Number(standIn.dataset.deferredRows), 0),
      emptyStandIns: deferred.every((standIn) => standIn.childElementCount === 0),
      heights: [...new Set(items.map((item) => item.getBoundingClientRect().height))],
      standInsOff: deferred.filter((standIn) => Math.abs(standIn.getBoundingClientRect().height - Number(standIn.dataset.deferredRows) * rowHeight) > 0.01).length,
      picks: [...document.querySelectorAll('#planning-dialog [data-planner-pick]')].map((button) => Number(button.dataset.plannerPick)),
    };
  });
const status = () => tab.evaluate(() => document.getElementById('navigation-edit-status').textContent);
const labelOf = (step) => tab.evaluate((entry) => globalThis.plannerTest.label(entry), step);
const filled = (place) => tab.evaluate((at) => document.querySelector(`#planning-dialog [data-planner-pick="${at + 1}"]`) !== null, place);
/** Scrolls the library from its top to its end, a view's height at a time, each drawn. */
const scrollThrough = () =>
  tab.evaluate(async () => {
    const scroller = document.querySelector('#planning-dialog .planner-scroll');
    for (let top = 0; top <= scroller.scrollHeight; top += scroller.clientHeight) {
      scroller.scrollTop = top;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    }
  });

test('a long library fills its items as they come near the view and then holds every entry in order', { skip, timeout: 90_000 }, async () => {
  await tab.evaluate((document) => globalThis.plannerTest.open(document), graph);
  const opened = await library();
  assert.equal(opened.items, 1 + shownLibraryItems);
  assert.equal(opened.deferred, nodeCount + linkCount - shownLibraryItems);
  assert.ok(opened.emptyStandIns, 'a stand-in holds nothing');
  assert.equal(opened.heights.length, 1, `every row is one height: ${opened.heights}`);
  assert.equal(opened.standInsOff, 0, 'a stand-in is as high as the rows it holds the place of');
  assert.deepEqual(opened.picks, Array.from({ length: shownLibraryItems + 1 }, (_, i) => i));

  // Tab from the last item shown at opening reaches the first one that stood in.
  await tab.focus(`#planning-dialog [data-planner-pick="${shownLibraryItems}"]`);
  await waitFor(() => filled(shownLibraryItems), 'the item after the focused one to be filled');
  await tab.keyboard.press('Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.dataset.plannerPick), String(shownLibraryItems + 1));

  // The last link, far down: scrolled to, it adds itself and, expanded, its attachments.
  await tab.evaluate(() => {
    const scroller = document.querySelector('#planning-dialog .planner-scroll');
    scroller.scrollTop = scroller.scrollHeight;
  });
  const last = nodeCount + linkCount - 1;
  await waitFor(() => filled(last), 'the last item to be filled');
  assert.ok((await library()).deferred > 0, 'the items between the two places still stand in');
  const link = { kind: 'edge', id: `e${linkCount - 1}` };
  await tab.getByRole('button', { name: `Add ${await labelOf(link)}`, exact: true }).click();
  assert.equal(await status(), `Point 1 added at the end: ${await labelOf(link)}.`);
  const expander = tab.getByRole('button', { name: `Attachments for ${await labelOf(link)}`, exact: true });
  assert.equal(await expander.textContent(), '▸2 files');
  await expander.click();
  const photo = { ...link, attachmentId: 'photo' };
  await tab.getByRole('button', { name: `Add ${await labelOf(photo)}`, exact: true }).click();
  assert.equal(await status(), `Point 2 added at the end: ${await labelOf(photo)}.`);

  // Scrolled through from the top, no item stands in and every entry is there once, in order.
  await scrollThrough();
  await waitFor(async () => (await library()).deferred === 0, 'every item to be filled');
  const through = await library();
  assert.equal(through.items, 1 + nodeCount + linkCount);
  assert.deepEqual(through.picks, Array.from({ length: entryCount }, (_, i) => i));

  await tab.click('#planning-dialog button[type="submit"]');
  assert.deepEqual(await tab.evaluate(() => globalThis.plannerTest.saved), [link, photo]);
  assert.deepEqual(problems, []);
});

test('a planner closed and opened again in one task fills its whole library', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate((document) => {
    globalThis.plannerTest.open(document);
    window.document.getElementById('planning-dialog').close();
    globalThis.plannerTest.open(document);
  }, graph);
  // The close event of the first opening has come by the next frame.
  await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  assert.equal(await tab.evaluate(() => document.getElementById('planning-dialog').open), true);
  await scrollThrough();
  await waitFor(async () => (await library()).deferred === 0, 'every item to be filled');
  assert.equal((await library()).items, 1 + nodeCount + linkCount);
  await tab.keyboard.press('Escape');
  assert.deepEqual(problems, []);
});
