#!/usr/bin/env node
// How the studio holds up at scale in headless Chromium: the real studio page served by the test
// host (graph-testhost, a fresh library per size) against the fair bare page (pages/scale-bare-
// page.mjs: the same SVG groups, attributes, style sheet and stored layout, and pan, wheel and
// drag handlers that write only the attributes that change), over the benchmark documents of
// pages/scale-graph.mjs (links 1.4 × nodes, a short plan, with and without a stored layout).
//
// Per size, one studio page and one bare page at 1440×900 run the gestures one after the other,
// each from a quiet main thread: the time is the page's main-thread task time (CDP Performance
// TaskDuration, thread CPU time) and the wall time from the input to the frame drawn after it;
// "then" is the task time from that frame until the main thread is quiet again (no more than 15 ms
// in one second), "> N s" when it was still busy at the cap. When a gesture leaves the studio busy
// at the cap, a short node drag stops the live simulation before the next gesture (noted).
// Opening goes through "Open" › the saved graph's row; "first open" is from that click until every
// node group is drawn. The tables give ratios to the bare page, task time ÷ one pan move (the
// selection and search goal; a selection is also measured with reduced motion, where its reveal
// is one jump instead of 450 ms of pan frames), and growth from 240 to 2,400 nodes. The pointer
// moving onto a toolbar button is the floor: one frame in which nothing in the picture changes.
//
//   node web/bench/studio-scale.bench.mjs [--sizes 240,2400,5000] [--cap 20] [--quick] [--repeat N]
//        [--root CHECKOUT] [--build BUILD] [--dist DIST] [--json FILE] [--script arabic]
//
// --repeat N runs the bare page and the studio N times by turns at each size and prints the median
// of each figure: on a machine whose speed wanders, one run of each is not a fair pair.
// --quick: 240 nodes only, a 6 s cap and fewer moves. --root/--build/--dist choose the checkout
// whose test host and studio pages are measured (default: this one, build/ and dist-desktop/).
// --script arabic writes every node's label in Arabic letters, letter for letter (same lengths).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, newPage, paths, startHost } from '../test/browser/harness.mjs';
import { measuredTree, median, nextFrame, option, preparePages, printTable, serve, timed, untilQuiet } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes('--quick');
const sizes = option('--sizes', quick ? '240' : '240,2400,5000').split(',').map(Number);
const cap = Number(option('--cap', quick ? 6 : 20));
const moves = quick ? 6 : 12;
const repeat = Number(option('--repeat', '1'));
const script = option('--script', 'latin');
const tree = measuredTree();
paths.testhost = tree.testhost;
paths.distDesktop = tree.dist;

// Rows of the tables, in order: [key, text].
const interactions = [
  ['open', 'first open, command to drawn (stored layout)'],
  ['openUnplaced', 'first open, no stored layout'],
  ['pan', 'pan, per pointer move'],
  ['wheel', 'wheel step'],
  ['drag', 'drag one node, per pointer move'],
  ['release', 'release at the end of a drag'],
  ['hover', 'pointer onto a toolbar button (the frame floor)'],
  ['row', 'select a node row in the sidebar'],
  ['rowJump', 'the same, reduced motion (reveal in one jump)'],
  ['search', 'one search keystroke'],
  ['dialog', 'open a dialog (graph details)'],
  ['title', 'save a title change in graph details'],
  ['description', 'save a description change'],
  ['nodeEditor', 'open the node editor'],
  ['to2d', 'switch from 3D to 2D'],
];

/** The client point of the first node group (`node`) or bare background found near the canvas centre. */
function spot(tab, kind) {
  return tab.evaluate((kind) => {
    const box = document.getElementById('graph-host').getBoundingClientRect();
    const centre = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    const points = [];
    for (let x = box.left + 120; x < box.right - 120; x += 9) for (let y = box.top + 120; y < box.bottom - 120; y += 9) points.push({ x, y });
    points.sort((a, b) => Math.hypot(a.x - centre.x, a.y - centre.y) - Math.hypot(b.x - centre.x, b.y - centre.y));
    for (const point of points) {
      const hit = document.elementFromPoint(point.x, point.y);
      if (kind === 'node' ? hit?.closest('.graph-node') : hit?.classList.contains('graph-background')) return point;
    }
    throw new Error(`no ${kind} point on the canvas`);
  }, kind);
}

/** Per-move figures of a pointer gesture from `start`: down, `moves` moves of (dx, dy), then up. */
async function pointerGesture(cdp, tab, start, dx, dy, record) {
  await tab.mouse.move(start.x, start.y);
  await tab.mouse.down();
  await nextFrame(tab);
  let task = 0;
  let wall = 0;
  for (let i = 1; i <= moves; i += 1) {
    const step = await timed(cdp, tab, () => tab.mouse.move(start.x + dx * i, start.y + dy * i));
    task += step.task;
    wall += step.wall;
  }
  const perMove = { task: task / moves, wall: wall / moves, then: await untilQuiet(cdp, cap) };
  const release = await timed(cdp, tab, () => tab.mouse.up());
  record?.({ ...release, then: await untilQuiet(cdp, cap) });
  return perMove;
}

/** Wheel steps about the canvas centre, in and out by turns: figures per step. */
async function wheelSteps(cdp, tab) {
  const point = await spot(tab, 'background');
  await tab.mouse.move(point.x, point.y);
  let task = 0;
  let wall = 0;
  for (let i = 0; i < moves; i += 1) {
    const step = await timed(cdp, tab, () => tab.mouse.wheel(0, i % 2 ? 100 : -100));
    task += step.task;
    wall += step.wall;
  }
  return { task: task / moves, wall: wall / moves, then: await untilQuiet(cdp, cap) };
}

/**
 * The pointer moving from the canvas onto the toolbar's fit button: a frame in which only the
 * button's hover colour changes, nothing in the picture. Both pages have the same toolbar, so this
 * is the floor that every drawn frame costs at this size.
 */
async function toolbarHover(cdp, tab) {
  const away = await spot(tab, 'background');
  await tab.mouse.move(away.x, away.y);
  await untilQuiet(cdp, cap);
  const button = await tab.locator('.canvas-tools [data-action="fit"]').boundingBox();
  const hover = { ...(await timed(cdp, tab, () => tab.mouse.move(button.x + button.width / 2, button.y + button.height / 2))), then: await untilQuiet(cdp, cap) };
  await tab.mouse.move(away.x, away.y);
  await untilQuiet(cdp, cap);
  return hover;
}

async function cdpFor(tab) {
  const cdp = await tab.context().newCDPSession(tab);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  return cdp;
}

/** The bare page's open, pan, wheel, drag and release at `nodes`. */
async function bareRun(browser, base, nodes) {
  const tab = await newPage(browser, 300_000);
  try {
    await tab.setViewportSize({ width: 1440, height: 900 });
    await tab.goto(`${base}scale-bare.html`);
    await tab.waitForFunction(() => globalThis.scaleBench !== undefined);
    const cdp = await cdpFor(tab);
    await untilQuiet(cdp, cap);
    const results = {};
    results.open = { ...(await timed(cdp, tab, () => tab.evaluate((given) => scaleBench.open(...given), [nodes, script]))), then: await untilQuiet(cdp, cap) };
    results.pan = await pointerGesture(cdp, tab, await spot(tab, 'background'), 8, 4);
    results.wheel = await wheelSteps(cdp, tab);
    results.drag = await pointerGesture(cdp, tab, await spot(tab, 'node'), 6, 5, (release) => (results.release = release));
    results.hover = await toolbarHover(cdp, tab);
    return results;
  } finally {
    await tab.close();
  }
}

/** The studio's gestures at `nodes`, in a fresh library holding the two benchmark documents. */
async function studioRun(nodes) {
  const host = await startHost({ assets: tree.dist });
  let browser;
  const notes = [];
  try {
    // The small graph is saved last, so the studio restores it at start and the big ones are opened.
    for (const graph of [scaleGraph(nodes, { script }), scaleGraph(nodes, { laidOut: false, script }), scaleGraph(24, { script })]) {
      const saved = await host.request('POST', '/invoke/save_project', { graph, session: null, revision: null, references: {} });
      if (saved.status !== 200) throw new Error(`could not seed ${graph.graph.title}: ${JSON.stringify(saved.value)}`);
    }
    browser = await launchBrowser({ home: host.home, webgl: true });
    const tab = await newPage(browser, 300_000);
    const problems = [];
    tab.on('pageerror', (error) => problems.push(error.message));
    await tab.setViewportSize({ width: 1440, height: 900 });
    await tab.goto(host.url('/'));
    await tab.waitForFunction(() => document.querySelectorAll('#graph-viewport > .graph-node').length === 24 && !document.getElementById('app').inert);
    const cdp = await cdpFor(tab);
    await untilQuiet(cdp, cap);
    const results = {};
    const centre = async (selector) => {
      const box = await tab.locator(selector).first().boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const click = async (selector) => {
      const at = await centre(selector);
      return () => tab.mouse.click(at.x, at.y);
    };
    // A short node drag stops a simulation that runs on; its save is waited for.
    const settle = async (after, name) => {
      if (after.quiet) return;
      notes.push(`${nodes}: still busy ${cap} s after "${name}"; a node drag stopped the simulation`);
      await pointerGesture(cdp, tab, await spot(tab, 'node'), 4, 0);
    };
    const gesture = async (name, act) => {
      results[name] = { ...(await timed(cdp, tab, act)), then: await untilQuiet(cdp, cap) };
      await settle(results[name].then, name);
    };
    const open = async (name, title, count) => {
      await tab.click('[data-action="saved-graphs"]');
      await tab.waitForSelector('#editor-dialog[open] .saved-graph-list');
      await untilQuiet(cdp, cap);
      const row = await click(`#dialog-body .saved-graph-row:has(strong:text-is("${title}"))`);
      await gesture(name, async () => {
        await row();
        await tab.waitForFunction((n) => document.querySelectorAll('#graph-viewport > .graph-node').length === n, count, { polling: 20 });
      });
    };

    await open('open', `Scale ${nodes}`, nodes);
    results.pan = await pointerGesture(cdp, tab, await spot(tab, 'background'), 8, 4);
    results.wheel = await wheelSteps(cdp, tab);
    results.drag = await pointerGesture(cdp, tab, await spot(tab, 'node'), 6, 5, (release) => (results.release = release));
    await settle(results.release.then, 'release');
    results.hover = await toolbarHover(cdp, tab);

    const row = `#entity-list [data-select-node="n${Math.floor(nodes / 3)}"]`;
    await tab.locator(row).scrollIntoViewIfNeeded();
    await untilQuiet(cdp, cap);
    await gesture('row', await click(row));
    // With reduced motion the reveal is one jump instead of 450 ms of pan frames: what the
    // selection itself costs.
    await tab.emulateMedia({ reducedMotion: 'reduce' });
    const other = `#entity-list [data-select-node="n${Math.floor(nodes / 3) + 7}"]`;
    await tab.locator(other).scrollIntoViewIfNeeded();
    await untilQuiet(cdp, cap);
    await gesture('rowJump', await click(other));
    await tab.emulateMedia({ reducedMotion: 'no-preference' });

    await tab.focus('#search');
    await gesture('search', () => tab.keyboard.press('r'));
    await tab.fill('#search', '');
    await settle(await untilQuiet(cdp, cap), 'clearing the search');

    await gesture('dialog', await click('#graph-title-button'));
    await tab.fill('#editor-dialog input[name="title"]', `Scale ${nodes} renamed`);
    await gesture('title', await click('#editor-dialog button[type="submit"]'));
    await tab.click('#graph-title-button');
    await tab.fill('#editor-dialog textarea[name="description"]', 'A changed description.');
    await untilQuiet(cdp, cap);
    await gesture('description', await click('#editor-dialog button[type="submit"]'));

    await gesture('nodeEditor', await click('.canvas-tools [data-action="add-node"]'));
    await tab.keyboard.press('Escape');
    await tab.waitForFunction(() => !document.getElementById('editor-dialog').open);
    await untilQuiet(cdp, cap);

    await tab.click('[data-action="view-3d"]');
    await untilQuiet(cdp, cap);
    await gesture('to2d', await click('[data-action="view-2d"]'));

    await open('openUnplaced', `Scale ${nodes} unplaced`, nodes);
    if (problems.length > 0) notes.push(`${nodes}: page errors: ${problems.join('; ')}`);
    return { results, notes };
  } finally {
    await browser?.close();
    await host.stop();
  }
}

/** Per gesture, the median of the runs' task, wall and "then" figures (the last run's quietness). */
function medianResults(runs) {
  const result = {};
  for (const key of Object.keys(runs[0])) {
    const of = (pick) => median(runs.map((run) => pick(run[key])));
    const last = runs.at(-1)[key];
    result[key] = { task: of((r) => r.task), wall: of((r) => r.wall), then: { ...last.then, busy: of((r) => r.then.busy), seconds: of((r) => r.then.seconds) } };
  }
  return result;
}

const ms = (value) => (value === undefined ? '' : value >= 100 ? value.toFixed(0) : value.toFixed(1));
const then = (after) => (after === undefined ? '' : `${ms(after.busy)}${after.quiet ? ` in ${after.seconds.toFixed(1)} s` : ` (> ${after.seconds.toFixed(0)} s)`}`);

const folder = await mkdtemp(join(tmpdir(), 'studio-scale-'));
let server;
let browser;
try {
  await preparePages(tree.dist, folder, { 'scale-bare': join(here, 'pages', 'scale-bare-page.mjs') });
  server = await serve(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser({ webgl: true });
  const all = {};
  const notes = [];
  for (const nodes of sizes) {
    const bares = [];
    const studios = [];
    for (let run = 1; run <= repeat; run += 1) {
      console.error(`${nodes} nodes: bare page${repeat > 1 ? `, run ${run}` : ''}`);
      bares.push(await bareRun(browser, base, nodes));
      console.error(`${nodes} nodes: studio${repeat > 1 ? `, run ${run}` : ''}`);
      const studio = await studioRun(nodes);
      studios.push(studio.results);
      notes.push(...studio.notes);
    }
    all[nodes] = { bare: medianResults(bares), studio: medianResults(studios) };
  }
  console.log(`\nStudio at scale in headless Chromium (${tree.dist}), 1440×900. Main-thread task ms (thread CPU) and wall ms from the input`);
  console.log(`to the next drawn frame; "then" = task ms after that frame until quiet (cap ${cap} s). Per-move rows: mean of ${moves} moves.`);
  for (const nodes of sizes) {
    const { bare, studio } = all[nodes];
    console.log(`\n${nodes} nodes, ${Math.round(nodes * 1.4)} links`);
    printTable(
      ['interaction', 'studio ms', 'wall ms', 'then', 'bare ms', 'bare then', 'studio ÷ bare', '÷ pan move'],
      interactions.map(([key, text]) => {
        const s = studio[key];
        const b = bare[key];
        return [text, ms(s?.task), ms(s?.wall), then(s?.then), ms(b?.task), then(b?.then), b && s ? `${(s.task / b.task).toFixed(2)}×` : '', s ? `${(s.task / studio.pan.task).toFixed(1)}×` : ''];
      }),
    );
  }
  console.log('\nStudio task ms by size, and growth');
  const growthHeader = sizes.includes(240) && sizes.includes(2400) ? ['2,400 ÷ 240'] : [];
  printTable(
    ['interaction', ...sizes.map(String), ...growthHeader],
    interactions.map(([key, text]) => [
      text,
      ...sizes.map((nodes) => ms(all[nodes].studio[key]?.task)),
      ...(growthHeader.length ? [`${(all[2400].studio[key].task / all[240].studio[key].task).toFixed(1)}×`] : []),
    ]),
  );
  for (const note of notes) console.log(`note: ${note}`);
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify(all, null, 1));
} finally {
  await browser?.close();
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
