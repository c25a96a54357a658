#!/usr/bin/env node
// How the desktop program rests when nothing moves, under Xvfb (WebKitGTK, software rendering,
// 1440×900 on a 1600×1000 screen, a temporary HOME): the real program (build/vantrel-graph) on the
// built-in example (24 nodes) or on a benchmark document restored at start (pages/scale-graph.mjs
// with the example's portrait attached to the nodes around the middle of its layout, seeded as in
// desktop-scale.bench.mjs), and the bare WebKitGTK window (build/bare_webview) showing
// 3d-force-graph alone (pages/bare3d-page.mjs) with as many nodes and links. CPU time of the UI
// process and its web processes from /proc.
//
//  (a) at rest: the program's 2D view, then its 3D view ("3D" in the toolbar) once 25 s have
//      passed, each as CPU ms over 10 s with no input; the bare 3D page likewise;
//  (b) opening each modal dialog: graph details (the title), the node editor ("＋ Node"), the link
//      editor ("＋ Link"), the presentation planner (its pencil) and the attachment viewer (a
//      node with the portrait selected, its card reached by Tab and opened by Return): CPU from
//      the input until quiet, that is until every second after stays within 30 ms of what the open
//      dialog spends a second at rest, the seconds until then, and the CPU of the first 4 s;
//  (c) each dialog left open: CPU ms a second at rest, with the caret in a text field where it has
//      one (graph details: at the end of the title, whose text the dialog selects; the node
//      editor: its name, one Tab on).
// Each dialog is closed with Escape and the program left to go quiet before the next.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerHelp, measuredTree, option, preparePages, printTable, serve } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';
import { canvasOf, libraryRoot, nodeColours, seedLibrary, untilShown, windowNamed } from './desktop-program.mjs';
import { colourPoint, cpuOf, cpuUntilQuiet, idleRate, xvfbSession } from './xvfb-session.mjs';

answerHelp(`
usage: node web/bench/desktop-rest.bench.mjs [--sizes 24,240,2400] [--parts 3d,dialogs]
         [--settle 25] [--trace 8] [--root CHECKOUT] [--build BUILD] [--dist DIST]
         [--json FILE] [--shots FOLDER]

The desktop program at rest under Xvfb at 1440×900, against the bare WebKitGTK window: (a) the 2D
and the 3D view at rest, CPU ms per 10 s (the bare window: 3d-force-graph alone with as many nodes
and links); (b) opening each modal dialog, CPU ms until quiet; (c) each dialog left open, CPU ms a
second (with the caret in a text field where it has one).
  --sizes   node counts, comma-separated; 24 is the built-in example (default 24,240,2400)
  --parts   what to measure: 3d, dialogs or both (default 3d,dialogs)
  --settle  seconds the 3D view is left before its rest is measured (default 25)
  --trace   seconds each dialog opening is followed (default 8)
  --root, --build, --dist  the checkout, build folder and built page folder measured
  --json FILE     also writes the figures as JSON
  --shots FOLDER  keeps a screenshot of each dialog and view
Each size starts with a fresh HOME, so the first dialog opened (graph details) also pays for the GL
driver compiling its shaders, which a machine that has run the program before finds in its shader
cache. To measure that machine, give two runs the same MESA_SHADER_CACHE_DIR and keep the second.
`);

const here = dirname(fileURLToPath(import.meta.url));
const tree = measuredTree();
const sizes = option('--sizes', '24,240,2400').split(',').map(Number);
const parts = option('--parts', '3d,dialogs').split(',');
const settleSeconds = Number(option('--settle', 25));
const traceSeconds = Number(option('--trace', 8));
const restSeconds = 10;
const exampleSize = 24;
const exampleLinks = 33;
const eventColour = '#efa560';
const shots = option('--shots');
if (shots) await mkdir(shots, { recursive: true });
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const total = (cpu) => cpu.ui + cpu.web;

// Places in the program's window (from its top left corner, the menu bar included).
const places = {
  title: [340, 57],
  planner: [445, 137],
  node: [1095, 137],
  link: [1165, 137],
  view3d: [1013, 137],
};
// The graph canvas, right of the sidebar and below the toolbar.
const graphArea = { x: 300, y: 170, width: 1130, height: 720 };

/** The benchmark document with the example's portrait attached to the nodes around the middle of its layout. */
function documentWithPortrait(nodes) {
  const graph = scaleGraph(nodes);
  const portrait = {
    id: 'portrait',
    path: 'assets/images/talvo-renn-portrait.jpg',
    name: 'talvo-renn-portrait.jpg',
    mime: 'image/jpeg',
    description: 'A portrait to look at.',
    source: 'The built-in example.',
  };
  graph.attachments = [portrait];
  const columns = Math.ceil(Math.sqrt(nodes));
  const middle = Math.floor(columns / 2);
  for (let row = middle - 3; row <= middle + 3; row += 1) {
    for (let column = middle - 3; column <= middle + 3; column += 1) {
      const node = graph.nodes[row * columns + column];
      if (!node) continue;
      node.attachmentIds = [portrait.id];
      // With notes, the preview shows what it shows for the example's Talvo Renn.
      node.notes ||= 'Has a portrait.';
    }
  }
  return { graph, references: { [portrait.id]: `builtin:${portrait.path}` } };
}

/**
 * CPU from `act` until quiet: the samples of `seconds` after it, the dialog's rest rate from their
 * last two seconds, and the earliest sample from which every later second stays within 30 ms of
 * that rate. Answers { ui, web, cpu, seconds, first4, rest, quiet }.
 */
async function openingCost(pid, act, seconds) {
  const samples = [{ at: performance.now(), ...(await cpuOf(pid)) }];
  await act();
  while (performance.now() - samples[0].at < seconds * 1000) {
    await sleep(250);
    samples.push({ at: performance.now(), ...(await cpuOf(pid)) });
  }
  const last = samples.at(-1);
  const restFrom = samples.findLast((sample) => sample.at <= last.at - 2000);
  const rest = (total(last) - total(restFrom)) / ((last.at - restFrom.at) / 1000);
  const busySecondEndingAt = (index) => {
    const start = samples.findLast((sample) => sample.at <= samples[index].at - 1000);
    return start && total(samples[index]) - total(start) >= 30 + rest;
  };
  let lastBusy = -1;
  for (let index = 0; index < samples.length; index += 1) if (busySecondEndingAt(index)) lastBusy = index;
  // The second that ended at the last busy sample began one second before it: quiet from that sample on.
  const quietAt = samples[Math.max(0, lastBusy)];
  const first4 = samples.findLast((sample) => sample.at <= samples[0].at + 4000) ?? last;
  return {
    ui: quietAt.ui - samples[0].ui,
    web: quietAt.web - samples[0].web,
    cpu: total(quietAt) - total(samples[0]),
    seconds: (quietAt.at - samples[0].at) / 1000,
    first4: total(first4) - total(samples[0]),
    rest,
    quiet: lastBusy < samples.length - 5,
  };
}

async function keep(session, name) {
  if (shots) await session.keep(join(shots, `${name}.png`));
}

/** The program on one document: 2D rest, the dialogs, then the 3D view at rest. */
async function measureProgram(session, nodes) {
  const started = performance.now();
  const child = session.start(tree.program);
  const results = { dialogs: {} };
  try {
    const place = await windowNamed(session, '^Vantrel Graph$');
    const at = ([x, y]) => [place.x + x, place.y + y];
    const click = (where) => session.xdotool('mousemove', ...at(where), 'click', '1');
    const shown = nodes === exampleSize ? { colour: eventColour, pixels: 2000 } : {};
    await untilShown(session, canvasOf(place), started, 180, shown);
    const start = await cpuUntilQuiet(child.pid, 120, undefined, started, 0, 3);
    results.start = start;
    // Away from the page (on the menu bar), so that no hover changes while at rest.
    const park = () => session.xdotool('mousemove', place.x + 700, place.y + 12);
    await park();
    await sleep(1000);
    results.rest2d = (await idleRate(child.pid, restSeconds)) * restSeconds;
    await keep(session, `${nodes}-2d`);

    if (parts.includes('dialogs')) {
      const dialogs = [
        { key: 'details', open: () => click(places.title), caret: ['End'] },
        { key: 'node', open: () => click(places.node), caret: ['Tab'] },
        { key: 'link', open: () => click(places.link) },
        { key: 'planner', open: () => click(places.planner) },
        {
          key: 'viewer',
          prepare: async () => {
            const area = { x: place.x + graphArea.x, y: place.y + graphArea.y, width: graphArea.width, height: graphArea.height };
            const shot = await session.screenshot(area);
            const node = nodes === exampleSize ? at([837, 653]) : Object.values(colourPoint(shot, nodeColours));
            await session.xdotool('mousemove', ...node, 'click', '1');
            await cpuUntilQuiet(child.pid, 60, undefined, undefined, 0, 2);
            await session.xdotool('key', 'Tab');
            await cpuUntilQuiet(child.pid, 60, undefined, undefined, 0, 2);
          },
          open: () => session.xdotool('key', 'Return'),
        },
      ];
      for (const dialog of dialogs) {
        console.error(`${nodes} nodes: ${dialog.key}`);
        if (dialog.prepare) await dialog.prepare();
        const opening = await openingCost(child.pid, dialog.open, traceSeconds);
        await keep(session, `${nodes}-${dialog.key}`);
        if (dialog.caret) {
          await session.xdotool('key', ...dialog.caret);
          await sleep(2000);
        }
        const open = await idleRate(child.pid, restSeconds);
        results.dialogs[dialog.key] = { opening, open };
        await session.xdotool('key', 'Escape');
        await cpuUntilQuiet(child.pid, 60, undefined, undefined, 0, 2);
      }
      // The viewer's node stays selected; Escape again lets it go.
      await session.xdotool('key', 'Escape');
      await cpuUntilQuiet(child.pid, 60, undefined, undefined, 0, 2);
    }

    if (parts.includes('3d')) {
      console.error(`${nodes} nodes: 3D`);
      await click(places.view3d);
      await park();
      await sleep(settleSeconds * 1000);
      results.rest3d = (await idleRate(child.pid, restSeconds)) * restSeconds;
      await keep(session, `${nodes}-3d`);
    }
    return results;
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.stop(child);
  }
}

/** The bare window's 3D page at rest. */
async function measureBare(session, base, nodes) {
  const links = nodes === exampleSize ? exampleLinks : Math.round(nodes * 1.4);
  const child = session.start(join(tree.build, 'bare_webview'), [`${base}bare3d.html?nodes=${nodes}&links=${links}`, '1440x900']);
  try {
    await windowNamed(session, '^Bare web view$');
    await sleep(settleSeconds * 1000);
    const rest3d = (await idleRate(child.pid, restSeconds)) * restSeconds;
    await keep(session, `${nodes}-bare3d`);
    return { rest3d };
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.stop(child);
  }
}

const ms = (value) => (value === undefined ? '' : value.toFixed(0));
const folder = await mkdtemp(join(tmpdir(), 'desktop-rest-'));
let server;
try {
  await preparePages(tree.dist, folder, { bare3d: join(here, 'pages', 'bare3d-page.mjs') });
  server = await serve(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const all = {};
  for (const nodes of sizes) {
    const session = await xvfbSession('1600x1000');
    try {
      if (nodes !== exampleSize) await seedLibrary(tree, libraryRoot(session), session.env, [documentWithPortrait(nodes)]);
      console.error(`${nodes} nodes: program`);
      const program = await measureProgram(session, nodes);
      let bare = {};
      if (parts.includes('3d')) {
        console.error(`${nodes} nodes: bare window`);
        bare = await measureBare(session, base, nodes);
      }
      all[nodes] = { program, bare };
    } finally {
      await session.close();
    }
  }

  const named = (nodes) => (nodes === exampleSize ? `${nodes} (the example)` : String(nodes));
  console.log(`\nThe desktop program (${tree.program}) at rest under Xvfb, 1440×900, CPU ms of the UI process and its web processes.`);
  console.log(`\n(a) At rest, CPU ms per ${restSeconds} s with no input (3D after ${settleSeconds} s)`);
  printTable(
    ['nodes', 'program 2D', 'program 3D', 'bare 3D'],
    sizes.map((nodes) => [named(nodes), ms(all[nodes].program.rest2d), ms(all[nodes].program.rest3d), ms(all[nodes].bare.rest3d)]),
  );
  if (parts.includes('dialogs')) {
    const texts = {
      details: 'graph details (title)',
      node: 'node editor (＋ Node)',
      link: 'link editor (＋ Link)',
      planner: 'planner (pencil)',
      viewer: 'attachment viewer',
    };
    console.log(`\n(b) Opening a dialog: CPU ms from the input until quiet (web / UI), seconds until quiet, CPU ms of the first 4 s;`);
    console.log('(c) the dialog left open: CPU ms a second (caret in a text field: graph details, node editor)');
    for (const nodes of sizes) {
      console.log(`\n${named(nodes)} nodes`);
      printTable(
        ['dialog', 'open CPU ms', 'web', 'UI', 'quiet after', 'first 4 s', 'open, ms/s'],
        Object.entries(texts).map(([key, text]) => {
          const found = all[nodes].program.dialogs[key];
          if (!found) return [text, '', '', '', '', '', ''];
          const { opening, open } = found;
          const quiet = opening.quiet ? `${opening.seconds.toFixed(1)} s` : `> ${traceSeconds} s`;
          return [text, ms(opening.cpu), ms(opening.web), ms(opening.ui), quiet, ms(opening.first4), open.toFixed(0)];
        }),
      );
    }
  }
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify(all, null, 1));
} finally {
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
