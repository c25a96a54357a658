#!/usr/bin/env node
// How the desktop program holds up at scale under Xvfb (WebKitGTK, software rendering): the real
// program (build/vantrel-graph) restoring a benchmark document (pages/scale-graph.mjs, stored
// layout, links 1.4 × nodes) against the fair bare page (pages/scale-bare-page.mjs) in the bare
// WebKitGTK window (build/bare_webview, desktop/bench/bare_webview), both 1440×900 on a 1600×1000
// screen, in a temporary HOME. The library is seeded through the test host's save_project on the
// program's own library root, so the program restores the document at start as a user's last
// saved graph.
//
// Measured: CPU time (from /proc) of the web process (WebKitWebProcess) and of the UI process
// from exec until both are quiet (once the nodes show, three seconds in a row each under 30 ms, or
// the cap), the time until the nodes show on screen, and per gesture (xdotool, 100 ms between moves) the CPU from the first
// input until quiet again: pan and node drag per pointer move, wheel per step, the release at the
// end of a drag, and in the program alone a click selecting a node and one search keystroke
// (Ctrl+K, then one letter; the blinking caret's own cost, measured before it, is taken off). When
// the program is still busy at the cap, a short node drag stops the live simulation before the
// next gesture (noted). Both windows paint the way the program does (desktop/shell/web_engine).
// Needs Xvfb, xdotool and ImageMagick's import; --help prints the options.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerHelp, measuredTree, option, preparePages, printTable, serve } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';
import { canvasOf, libraryRoot, nodeColours, seedLibrary, untilShown, windowNamed } from './desktop-program.mjs';
import { colourPoint, cpuOf, cpuUntilQuiet, emptyPoint, idleRate, xvfbSession } from './xvfb-session.mjs';

answerHelp(`
usage: node web/bench/desktop-scale.bench.mjs [--sizes 240,2400] [--cap 60] [--quick]
         [--root CHECKOUT] [--build BUILD] [--dist DIST] [--json FILE] [--shots FOLDER]

The desktop program restoring a benchmark document of each size against the bare page in the bare
WebKitGTK window, under Xvfb at 1440×900: CPU of the web and UI processes from start until quiet,
and per gesture (pan, wheel, node drag, release, and in the program a node selection, the search
box's caret and one search keystroke) until quiet again.
  --sizes  node counts, comma-separated (default 240,2400)
  --cap    seconds to wait for quiet at most (default 60)
  --quick  240 nodes, a 20 s cap, 6 moves
  --root, --build, --dist  the checkout, build folder and built page folder measured
  --json FILE     also writes the figures as JSON
  --shots FOLDER  keeps a screenshot after each gesture
`);
const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes('--quick');
const sizes = option('--sizes', quick ? '240' : '240,2400').split(',').map(Number);
const cap = Number(option('--cap', quick ? 20 : 60));
const moves = quick ? 6 : 12;
const tree = measuredTree();
const bareWindow = join(tree.build, 'bare_webview');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const shots = option('--shots');
if (shots) await mkdir(shots, { recursive: true });

/** One run: the window started by `launch`, drawn, quiet, then the gestures. */
async function measureWindow(session, { launch, name, full, label }) {
  const started = performance.now();
  const child = launch();
  const results = {};
  const notes = [];
  try {
    const place = await windowNamed(session, name);
    const canvas = canvasOf(place);
    const drawn = await untilShown(session, canvas, started, cap, { what: `nodes in ${name}` });
    // The start pauses for a moment now and then (a second or less) while it still has seconds of
    // work ahead: it counts as quiet after three quiet seconds in a row, once the nodes show.
    results.start = { ...(await cpuUntilQuiet(child.pid, cap, { ui: 0, web: 0 }, started, 0, 3)), drawn };

    const spot = async (kind) => {
      const shot = await session.screenshot(canvas);
      return kind === 'node' ? colourPoint(shot, nodeColours) : emptyPoint(shot);
    };
    let shot = 0;
    if (shots) await session.keep(join(shots, `${label}-00.png`));
    const measure = async (count, act, idle = 0) => {
      const from = await cpuOf(child.pid);
      const since = performance.now();
      await act();
      const used = await cpuUntilQuiet(child.pid, cap, from, since, idle);
      if (shots) await session.keep(join(shots, `${label}-${String((shot += 1)).padStart(2, '0')}.png`));
      return { ...used, ui: used.ui / count, web: used.web / count };
    };
    const steps = (point, dx, dy) =>
      Array.from({ length: moves }, (_, i) => ['mousemove', point.x + dx * (i + 1), point.y + dy * (i + 1), 'sleep', '0.1']).flat();
    const pointerGesture = async (kind, dx, dy, release) => {
      const point = await spot(kind);
      await session.xdotool('mousemove', point.x, point.y, 'mousedown', '1', 'sleep', '0.3');
      const perMove = await measure(moves, () => session.xdotool(...steps(point, dx, dy)));
      const up = await measure(1, () => session.xdotool('mouseup', '1'));
      if (release) results.release = up;
      return perMove;
    };
    const settle = async (used, what) => {
      if (used.quiet) return;
      notes.push(`${name}: still busy ${cap} s after ${what}; a node drag stopped the simulation`);
      await pointerGesture('node', 4, 0, false);
    };

    await settle(results.start, 'the start');
    results.pan = await pointerGesture('background', 8, 4, false);
    const centre = await spot('background');
    await session.xdotool('mousemove', centre.x, centre.y);
    results.wheel = await measure(moves, () =>
      session.xdotool(...Array.from({ length: moves }, (_, i) => ['click', i % 2 ? '5' : '4', 'sleep', '0.15']).flat()),
    );
    results.drag = await pointerGesture('node', 6, 5, true);
    await settle(results.release, 'a release');
    if (full) {
      const node = await spot('node');
      results.select = await measure(1, () => session.xdotool('mousemove', node.x, node.y, 'click', '1'));
      // The focused search box's caret blinks as long as it has the focus: its cost is measured
      // first and taken off the keystroke's.
      await session.xdotool('key', 'ctrl+k');
      await sleep(2000);
      const caret = await idleRate(child.pid, 4);
      results.caret = { web: caret, ui: 0, seconds: 1, quiet: true };
      results.search = await measure(1, () => session.xdotool('key', 'r'), caret);
    }
    return { results, notes };
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.stop(child);
  }
}

const rows = [
  ['start', 'start to quiet (web process / UI process CPU ms)'],
  ['pan', 'pan, per pointer move'],
  ['wheel', 'wheel step'],
  ['drag', 'drag one node, per pointer move'],
  ['release', 'release at the end of a drag'],
  ['select', 'click selecting a node'],
  ['caret', 'search box focused, idle (CPU ms a second)'],
  ['search', 'one search keystroke (less the caret)'],
];
const ms = (value) => (value === undefined ? '' : value >= 100 ? value.toFixed(0) : value.toFixed(1));
const quietText = (used) => (used === undefined ? '' : used.quiet ? `${used.seconds.toFixed(1)} s` : `> ${used.seconds.toFixed(0)} s`);

const folder = await mkdtemp(join(tmpdir(), 'desktop-scale-'));
let server;
try {
  await preparePages(tree.dist, folder, { 'scale-bare': join(here, 'pages', 'scale-bare-page.mjs') });
  server = await serve(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const all = {};
  const notes = [];
  for (const nodes of sizes) {
    const session = await xvfbSession('1600x1000');
    try {
      await seedLibrary(tree, libraryRoot(session), session.env, [scaleGraph(nodes)]);
      console.error(`${nodes} nodes: program`);
      const program = await measureWindow(session, { launch: () => session.start(tree.program), name: '^Vantrel Graph$', full: true, label: `${nodes}-program` });
      console.error(`${nodes} nodes: bare window`);
      const bare = await measureWindow(session, {
        launch: () => session.start(bareWindow, [`${base}scale-bare.html?nodes=${nodes}`, '1440x900']),
        name: '^Bare web view$',
        full: false,
        label: `${nodes}-bare`,
      });
      all[nodes] = { program: program.results, bare: bare.results };
      notes.push(...program.notes, ...bare.notes);
    } finally {
      await session.close();
    }
  }
  console.log(`\nThe desktop program (${tree.program}) under Xvfb against the bare page in a bare WebKitGTK window, 1440×900.`);
  console.log(`CPU ms of the web process and of the UI process from the input until quiet (cap ${cap} s); per-move rows divided by ${moves} moves.`);
  for (const nodes of sizes) {
    const { program, bare } = all[nodes];
    console.log(`\n${nodes} nodes, ${Math.round(nodes * 1.4)} links${program.start.drawn ? `; nodes on screen after ${program.start.drawn.toFixed(1)} s (bare ${bare.start.drawn.toFixed(1)} s)` : ''}`);
    printTable(
      ['interaction', 'web ms', 'UI ms', 'quiet after', 'bare web ms', 'bare UI ms', 'bare quiet', 'web ÷ bare'],
      rows.map(([key, text]) => {
        const p = program[key];
        const b = bare[key];
        return [text, ms(p?.web), ms(p?.ui), quietText(p), ms(b?.web), ms(b?.ui), quietText(b), p && b ? `${(p.web / Math.max(b.web, 10)).toFixed(1)}×` : ''];
      }),
    );
  }
  if (sizes.includes(240) && sizes.includes(2400)) {
    console.log('\nProgram web-process CPU ms by size, and growth');
    printTable(
      ['interaction', '240', '2400', '2,400 ÷ 240'],
      rows.map(([key, text]) => {
        const [small, large] = [all[240].program[key]?.web, all[2400].program[key]?.web];
        return [text, ms(small), ms(large), small ? `${(large / Math.max(small, 10)).toFixed(1)}×` : ''];
      }),
    );
  }
  console.log('(bare ratios divide by at least 10 ms, one /proc clock tick)');
  for (const note of notes) console.log(`note: ${note}`);
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify(all, null, 1));
} finally {
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
