#!/usr/bin/env node
// What a switch to 3D costs in the desktop engine (WebKitGTK under Xvfb, painting on the CPU,
// 1440×900 on a 1600×1000 screen, a temporary HOME): the real program (build/vantrel-graph) on the
// built-in example, switched with the toolbar's "3D" and "2D" buttons, against the bare WebKitGTK
// window (build/bare_webview) showing 3d-force-graph alone over the same graph with the same start
// points, forces, layout settings, node meshes, links and fit (pages/switch3d-page.mjs), made on
// entering 3D and destroyed on leaving it as the program's scene is, switched by a click.
// For each switch into 3D: the CPU ms of the web process from the click until quiet (every second
// of two in a row under 30 ms; xvfb-session.mjs cpuUntilQuiet) and the seconds until then. The
// first switch lays the graph out from its 2D points; the later ones start from the 3D points the
// last visit kept. After every switch back to 2D the pair is left to go quiet. At the start and
// after the last switch back: the resident memory of the web process.
//
//   node web/bench/desktop-switch3d.bench.mjs [--switches 5] [--cap 90] [--root CHECKOUT]
//        [--build BUILD] [--dist DIST] [--json FILE] [--shots FOLDER]
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerHelp, measuredTree, median, option, preparePages, printTable, serve } from './page-bench.mjs';
import { canvasOf, untilShown, windowNamed } from './desktop-program.mjs';
import { cpuOf, cpuUntilQuiet, descendants, xvfbSession } from './xvfb-session.mjs';

answerHelp(`
usage: node web/bench/desktop-switch3d.bench.mjs [--switches 5] [--cap 90] [--root CHECKOUT]
         [--build BUILD] [--dist DIST] [--json FILE] [--shots FOLDER]

CPU ms of the web process from a switch to 3D until quiet, in the desktop program on the built-in
example and in the bare WebKitGTK window with 3d-force-graph alone over the same graph and settings.
  --switches  switches into 3D (and back) on each side (default 5)
  --cap       seconds a switch is followed at most (default 90)
  --root, --build, --dist  the checkout, build folder and built page folder measured
  --json FILE     also writes the figures as JSON
  --shots FOLDER  keeps a screenshot of the first 3D picture on each side
`);

const here = dirname(fileURLToPath(import.meta.url));
const tree = measuredTree();
const switches = Number(option('--switches', 5));
const capSeconds = Number(option('--cap', 90));
const shots = option('--shots');
if (shots) await mkdir(shots, { recursive: true });
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The toolbar's buttons in the program's window (from its top left corner, the menu bar included).
const buttons = { view3d: [1013, 137], view2d: [976, 137] };
const eventColour = '#efa560';
// Off every window: the pointer rests here, so that no hover wakes a scene.
const parking = [1599, 999];

/** The resident KiB of the process's WebKit web processes. */
async function webResident(pid) {
  let total = 0;
  for (const child of await descendants(pid)) {
    const status = await readFile(`/proc/${child}/status`, 'utf8').catch(() => '');
    if (!/^Name:\s+WebKitWebProces/m.test(status)) continue;
    total += Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0);
  }
  return total;
}

/**
 * Switches `switches` times into 3D and back by `toggle(into3d)`, measuring each switch into 3D.
 * Answers { switches: [{ web, ui, seconds, quiet }], residentStart, residentEnd } (KiB).
 */
async function measureSwitches(session, child, toggle, name) {
  const park = () => session.xdotool('mousemove', ...parking);
  await park();
  await cpuUntilQuiet(child.pid, 120, undefined, undefined, 0, 3);
  const residentStart = await webResident(child.pid);
  const measured = [];
  for (let index = 0; index < switches; index += 1) {
    const from = await cpuOf(child.pid);
    const since = performance.now();
    await toggle(true);
    await park();
    const cost = await cpuUntilQuiet(child.pid, capSeconds, from, since, 0, 2);
    measured.push(cost);
    console.error(`${name} switch ${index + 1}: ${cost.web} ms web CPU, quiet after ${cost.seconds.toFixed(1)} s`);
    if (index === 0 && shots) await session.keep(join(shots, `${name}-3d.png`));
    await toggle(false);
    await park();
    await cpuUntilQuiet(child.pid, capSeconds, undefined, undefined, 0, 2);
  }
  return { switches: measured, residentStart, residentEnd: await webResident(child.pid) };
}

async function measureProgram(session) {
  const started = performance.now();
  const child = session.start(tree.program);
  try {
    const place = await windowNamed(session, '^Vantrel Graph$');
    await untilShown(session, canvasOf(place), started, 180, { colour: eventColour, pixels: 2000 });
    const press = ([x, y]) => session.xdotool('mousemove', place.x + x, place.y + y, 'click', '1');
    return await measureSwitches(session, child, (into3d) => press(into3d ? buttons.view3d : buttons.view2d), 'program');
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.stop(child);
  }
}

async function measureBare(session, base) {
  const child = session.start(join(tree.build, 'bare_webview'), [`${base}switch3d.html`, '1440x900']);
  try {
    const place = await windowNamed(session, '^Bare web view$');
    const middle = [place.x + Math.round(place.width / 2), place.y + Math.round(place.height / 2)];
    await sleep(2000);
    return await measureSwitches(session, child, () => session.xdotool('mousemove', ...middle, 'click', '1'), 'bare');
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.stop(child);
  }
}

const seconds = (ms) => (ms / 1000).toFixed(2);
const folder = await mkdtemp(join(tmpdir(), 'desktop-switch3d-'));
let server;
try {
  await preparePages(tree.dist, folder, { switch3d: join(here, 'pages', 'switch3d-page.mjs') });
  server = await serve(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const results = {};
  for (const [name, measure] of [['program', measureProgram], ['bare', (session) => measureBare(session, base)]]) {
    const session = await xvfbSession('1600x1000');
    try {
      results[name] = await measure(session);
    } finally {
      await session.close();
    }
  }

  const { program, bare } = results;
  console.log(`\nA switch to 3D on the built-in example under Xvfb, 1440×900, WebKitGTK painting on the CPU (${tree.program}).`);
  console.log('CPU seconds of the web process from the click until quiet, and the seconds until then.\n');
  const rows = [];
  for (let index = 0; index < switches; index += 1) {
    const [p, b] = [program.switches[index], bare.switches[index]];
    rows.push([
      index === 0 ? '1 (from 2D points)' : `${index + 1} (kept 3D points)`,
      seconds(p.web) + (p.quiet ? '' : ' (cap)'), p.seconds.toFixed(1),
      seconds(b.web) + (b.quiet ? '' : ' (cap)'), b.seconds.toFixed(1),
      `${(p.web / Math.max(1, b.web)).toFixed(2)}×`,
    ]);
  }
  const later = (side) => median(side.switches.slice(1).map((each) => each.web));
  if (switches > 1) {
    rows.push(['median of 2…', seconds(later(program)), '', seconds(later(bare)), '', `${(later(program) / Math.max(1, later(bare))).toFixed(2)}×`]);
  }
  printTable(['switch', 'program CPU s', 'quiet after s', 'bare CPU s', 'quiet after s', 'program/bare'], rows);
  console.log(`\nWeb process resident memory, MB, at the start and after ${switches} switches to 3D and back:`);
  printTable(
    ['side', 'start', 'after', 'kept'],
    Object.entries(results).map(([name, side]) => [name, ...[side.residentStart, side.residentEnd, side.residentEnd - side.residentStart].map((kib) => (kib / 1024).toFixed(0))]),
  );
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify(results, null, 1));
} finally {
  server?.close();
  await rm(folder, { recursive: true, force: true });
}
