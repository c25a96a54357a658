#!/usr/bin/env node
// Start-up of the desktop program under Xvfb (1600×1000 screen): the time from exec until the
// built-in example is drawn, on a first start (a fresh temporary HOME: the library is made and the
// example seeded) and on a later start (the same HOME again), against the bare WebKitGTK window
// (build/bare_webview) loading a static page with an SVG (pages/static-svg.html), started the same
// two ways. "Drawn" is the first screenshot (ImageMagick import, taken back to back) holding more
// than 2,000 pixels of the example's event colour, as the desktop graph view test reads it; the
// time is taken when that screenshot was finished, with the CPU time the program and its web
// processes had spent by then (less swayed by a busy machine than the wall time). Each start is
// left to go quiet before the window is closed. Median of three fresh HOMEs (--runs).
//
// --vs names a second build of the program (such as one made from an earlier commit, or from this
// native side with an earlier web bundle): it is started in turn with the first, run by run, so
// that both meet the same machine, and the table gives both and their ratio.
//
//   node web/bench/desktop-start.bench.mjs [--runs 3] [--quick] [--root CHECKOUT] [--build BUILD]
//                                          [--program PROGRAM] [--vs OTHER_PROGRAM]
//
// --quick: one run. --program: the program measured (default BUILD/vantrel-graph).
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { measuredTree, median, option, printTable } from './page-bench.mjs';
import { colourCount, cpuOf, cpuUntilQuiet, xvfbSession } from './xvfb-session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runs = Number(option('--runs', process.argv.includes('--quick') ? 1 : 3));
const tree = measuredTree();
const eventColour = '#efa560';
const limitSeconds = 120;

/**
 * { seconds, cpu }: seconds from exec until the picture shows and the CPU ms the process and its
 * web processes had spent by then; the process is then left to go quiet and ended.
 */
async function timeToDrawn(session, program, args) {
  const started = performance.now();
  const child = session.start(program, args);
  try {
    for (;;) {
      const shot = await session.screenshot();
      const seconds = (performance.now() - started) / 1000;
      if (colourCount(shot, eventColour) > 2000) {
        const { ui, web } = await cpuOf(child.pid);
        await cpuUntilQuiet(child.pid, 30);
        return { seconds, cpu: ui + web };
      }
      if (child.exitCode !== null) throw new Error(`${program} ended: ${child.output.slice(-2000)}`);
      if (seconds > limitSeconds) throw new Error(`${program}: nothing drawn after ${limitSeconds} s`);
    }
  } finally {
    await session.stop(child);
  }
}

const page = join(here, 'pages', 'static-svg.html');
const bareWindow = join(tree.build, 'bare_webview');
const program = resolve(option('--program', tree.program));
const other = option('--vs', null);
const started = [['program', program, []]];
if (other !== null) started.push(['other', resolve(other), []]);
started.push(['bare', bareWindow, [page, '1440x900']]);

const times = Object.fromEntries(started.map(([name]) => [name, { first: [], later: [] }]));
for (let run = 0; run < runs; run += 1) {
  for (const [name, path, args] of started) {
    const session = await xvfbSession('1600x1000');
    try {
      times[name].first.push(await timeToDrawn(session, path, args));
      times[name].later.push(await timeToDrawn(session, path, args));
    } finally {
      await session.close();
    }
    const [first, later] = [times[name].first.at(-1), times[name].later.at(-1)];
    console.error(`run ${run + 1}/${runs} ${name}: first ${first.seconds.toFixed(2)} s (${first.cpu} ms CPU), later ${later.seconds.toFixed(2)} s (${later.cpu} ms CPU)`);
  }
}

const figure = (list, key, digits) => median(list.map((one) => one[key])).toFixed(digits);
const cell = (list, key, digits) => `${figure(list, key, digits)} (${list.map((one) => one[key].toFixed(digits)).join(', ')})`;
const ratio = (a, b, key) => `${(median(a.map((one) => one[key])) / median(b.map((one) => one[key]))).toFixed(2)}×`;
console.log(`\nDesktop start-up under Xvfb, exec to drawn: median of ${runs} (each run)`);
console.log(`program ${program}${other === null ? '' : `; other: ${resolve(other)}`}; baseline: bare WebKitGTK window loading ${page}`);
const measured = started.map(([name]) => name);
const title = { program: 'program', other: 'other', bare: 'bare window' };
for (const [key, unit, digits] of [['seconds', 's', 2], ['cpu', 'ms CPU', 0]]) {
  console.log('');
  printTable(
    ['start', ...measured.map((name) => `${title[name]} ${unit}`), ...(other === null ? [] : ['program ÷ other']), 'program ÷ bare'],
    ['first', 'later'].map((kind) => [
      kind === 'first' ? 'first start (fresh HOME)' : 'later start',
      ...measured.map((name) => cell(times[name][kind], key, digits)),
      ...(other === null ? [] : [ratio(times.program[kind], times.other[kind], key)]),
      ratio(times.program[kind], times.bare[kind], key),
    ]),
  );
}
