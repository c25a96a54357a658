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
// from exec until both are quiet (under 30 ms in one second, or the cap), the time until the
// nodes show on screen, and per gesture (xdotool, 100 ms between moves) the CPU from the first
// input until quiet again: pan and node drag per pointer move, wheel per step, the release at the
// end of a drag, and in the program alone a click selecting a node and one search keystroke
// (Ctrl+K, then one letter; the blinking caret's own cost, measured before it, is taken off). When
// the program is still busy at the cap, a short node drag stops the live simulation before the
// next gesture (noted). Both windows paint the way the program does (desktop/shell/web_engine).
//
//   node web/bench/desktop-scale.bench.mjs [--sizes 240,2400] [--cap 60] [--quick]
//        [--root CHECKOUT] [--build BUILD] [--dist DIST] [--json FILE] [--shots FOLDER]
//
// --quick: 240 nodes, a 20 s cap, 6 moves. --shots FOLDER keeps a screenshot after each gesture
// (to see that the gestures did what they mean to). Needs Xvfb, xdotool and ImageMagick's import.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { measuredTree, option, preparePages, printTable, serve } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';
import { colourCount, colourPoint, cpuOf, cpuUntilQuiet, emptyPoint, idleRate, xvfbSession } from './xvfb-session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes('--quick');
const sizes = option('--sizes', quick ? '240' : '240,2400').split(',').map(Number);
const cap = Number(option('--cap', quick ? 20 : 60));
const moves = quick ? 6 : 12;
const tree = measuredTree();
const bareWindow = join(tree.build, 'bare_webview');
const nodeColours = ['#80c6df', '#f2a967', '#91bc9c'];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const shots = option('--shots');
if (shots) await mkdir(shots, { recursive: true });

/** Saves the documents into the library at `root` through the test host's save_project. */
async function seedLibrary(root, env, graphs) {
  await mkdir(root, { recursive: true });
  const host = spawn(tree.testhost, ['--root', root, '--assets', tree.dist, '--port', '0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const origin = await new Promise((resolve, reject) => {
      let text = '';
      host.stdout.on('data', (chunk) => {
        text += chunk;
        const match = /^listening on (\S+)\n/.exec(text);
        if (match) resolve(match[1]);
      });
      host.once('exit', () => reject(new Error('graph-testhost ended before listening')));
    });
    for (const graph of graphs) {
      const response = await fetch(`${origin}/invoke/save_project`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ graph, session: null, revision: null, references: {} }),
      });
      if (!response.ok) throw new Error(`could not seed ${graph.graph.title}: ${await response.text()}`);
    }
  } finally {
    host.kill('SIGTERM');
  }
}

/** The window named `name` once shown: { id, x, y, width, height }. */
async function windowNamed(session, name) {
  for (let tries = 0; tries < 600; tries += 1) {
    const id = (await session.xdotool('search', '--onlyvisible', '--name', name).catch(() => '')).split('\n')[0];
    if (id) {
      const shell = await session.xdotool('getwindowgeometry', '--shell', id);
      const value = (key) => Number(new RegExp(`${key}=(\\d+)`).exec(shell)[1]);
      return { id, x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
    }
    await sleep(100);
  }
  throw new Error(`no window named ${name}`);
}

/** One run: the window started by `launch`, drawn, quiet, then the gestures. */
async function measureWindow(session, { launch, name, full, label }) {
  const started = performance.now();
  const child = launch();
  const results = {};
  const notes = [];
  try {
    const place = await windowNamed(session, name);
    // The middle of the graph canvas, clear of the sidebar and the toolbars.
    const canvas = {
      x: place.x + Math.round(place.width * 0.3),
      y: place.y + Math.round(place.height * 0.3),
      width: Math.round(place.width * 0.55),
      height: Math.round(place.height * 0.5),
    };
    for (;;) {
      if (colourCount(await session.screenshot(canvas), nodeColours[0]) > 100) break;
      if (performance.now() - started > cap * 1000) throw new Error(`${name}: no nodes on screen after ${cap} s`);
    }
    const drawn = (performance.now() - started) / 1000;
    results.start = { ...(await cpuUntilQuiet(child.pid, cap, { ui: 0, web: 0 }, started)), drawn };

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
      await seedLibrary(join(session.env.XDG_DATA_HOME, 'org.vantrel.graph.desktop', 'prototype'), session.env, [scaleGraph(nodes)]);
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
