#!/usr/bin/env node
// Start-up of the desktop program under Xvfb (1600×1000 screen): the time from exec until the
// built-in example is drawn, on a first start (a fresh temporary HOME: the library is made and the
// example seeded) and on a later start (the same HOME again), against the bare WebKitGTK window
// (build/bare_webview) loading a static page with an SVG (pages/static-svg.html), started the same
// two ways. "Drawn" is the first screenshot (ImageMagick import, taken back to back) holding more
// than 2,000 pixels of the example's event colour, as the desktop graph view test reads it; the
// time is taken when that screenshot was finished. Each start is left to go quiet before the
// window is closed. Median of three fresh HOMEs (--runs).
//
//   node web/bench/desktop-start.bench.mjs [--runs 3] [--quick] [--root CHECKOUT] [--build BUILD]
//
// --quick: one run.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { measuredTree, median, option, printTable } from './page-bench.mjs';
import { colourCount, cpuUntilQuiet, xvfbSession } from './xvfb-session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runs = Number(option('--runs', process.argv.includes('--quick') ? 1 : 3));
const tree = measuredTree();
const eventColour = '#efa560';
const limitSeconds = 120;

/** Seconds from exec until the picture shows; the process is then left to go quiet and ended. */
async function timeToDrawn(session, program, args) {
  const started = performance.now();
  const child = session.start(program, args);
  try {
    for (;;) {
      const shot = await session.screenshot();
      const seconds = (performance.now() - started) / 1000;
      if (colourCount(shot, eventColour) > 2000) {
        await cpuUntilQuiet(child.pid, 30);
        return seconds;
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
const times = { program: { first: [], later: [] }, bare: { first: [], later: [] } };
for (let run = 0; run < runs; run += 1) {
  for (const [name, program, args] of [
    ['program', tree.program, []],
    ['bare', bareWindow, [page, '1440x900']],
  ]) {
    const session = await xvfbSession('1600x1000');
    try {
      times[name].first.push(await timeToDrawn(session, program, args));
      times[name].later.push(await timeToDrawn(session, program, args));
    } finally {
      await session.close();
    }
    console.error(`run ${run + 1}/${runs} ${name}: first ${times[name].first.at(-1).toFixed(2)} s, later ${times[name].later.at(-1).toFixed(2)} s`);
  }
}
const seconds = (list) => `${median(list).toFixed(2)} (${list.map((value) => value.toFixed(2)).join(', ')})`;
console.log(`\nDesktop start-up under Xvfb, exec to drawn, seconds: median of ${runs} (each run)`);
console.log(`program ${tree.program}; baseline: bare WebKitGTK window loading ${page}`);
printTable(
  ['start', 'program s', 'bare window s', 'program ÷ bare'],
  ['first', 'later'].map((kind) => [
    kind === 'first' ? 'first start (fresh HOME)' : 'later start',
    seconds(times.program[kind]),
    seconds(times.bare[kind]),
    `${(median(times.program[kind]) / median(times.bare[kind])).toFixed(2)}×`,
  ]),
);
