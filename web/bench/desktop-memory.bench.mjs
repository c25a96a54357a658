#!/usr/bin/env node
// The desktop program's web process over a long session, under Xvfb (1440×900 on a 1600×1000
// screen, a fresh temporary HOME, the built-in example and a second saved graph of 40 nodes): the
// session does rounds of the kinds of work a user does all day, through the page's own controls
// (xdotool clicks and keys at the places the example's pinned layout gives):
//   node     "＋ Node", a name typed, "Save"
//   link     "＋ Link", the first relationship, "Save" (the form's first two nodes)
//   notes    a node's details ("Edit details" in its preview), a line added to its notes, "Save changes"
//   select   a node, then the background
//   details  the graph title: "Graph details", closed with Escape
//   3d       "3D", drawn, then "2D"
//   play     the presentation played through (▶, then → for each of its 24 steps), then left
//   pdf      "Oil accounts, 1893": its PDF card opens the PDF in the viewer; Escape
//   image    "Orlanmere Point Light": its chart and its animated GIF in the viewer; Escape
//   open     "Open": the other saved graph, then "Open" again: the example
// The measured program is build/collecting_program: the program exactly as build/vantrel-graph,
// which also collects its web process's JavaScript garbage on SIGUSR2.
//
// Session mode (the default): rounds of all kinds (or --kinds) for --minutes (default 15); each
// minute the web process's resident memory as the system sees it (VmRSS; Rss and Pss of
// smaps_rollup), its threads, its ImageDecoder threads and its open eventfds. At the end the
// program is left alone for 60 s (its CPU share over them, 0.3 % of a core being the bar), then a
// collection is forced and the memory read again. --collect-each also forces a collection after
// each minute's reading and reads again (which changes the curve the system sees).
//
// Per-kind mode (--kind pdf|image|... --times 100): a fresh program, memory after a collection,
// the kind repeated --times times, memory after a collection; for pdf and image the same work in
// the bare WebKitGTK window (build/bare_webview, pages/bare-media.html: a PDF in a frame inside a
// modal dialog opened and closed, an image shown and removed), and the ratio of what each keeps.
//
//   node web/bench/desktop-memory.bench.mjs [--minutes 15] [--quick] [--kinds node,link,...]
//        [--collect-each] [--kind pdf --times 100] [--root CHECKOUT] [--build BUILD] [--json FILE]
//        [--shots FOLDER]
//
// --quick: 3 minutes (a try of the session, not its verdict).
import { copyFile, mkdir, mkdtemp, rm, unlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerHelp, measuredTree, option, printTable, serve } from './page-bench.mjs';
import { scaleGraph } from './pages/scale-graph.mjs';
import { libraryRoot, seedLibrary, windowNamed } from './desktop-program.mjs';
import { webReading } from './process-memory.mjs';
import { colourCount, cpuOf, cpuUntilQuiet, xvfbSession } from './xvfb-session.mjs';

answerHelp(`
usage: node web/bench/desktop-memory.bench.mjs [--minutes 15] [--quick] [--kinds LIST]
         [--collect-each] [--kind KIND --times 100] [--root CHECKOUT] [--build BUILD]
         [--json FILE] [--shots FOLDER]

The desktop program's web process over a long session of mixed work under Xvfb: resident memory
each minute (as the system sees it), threads, ImageDecoder threads, eventfds; at the end 60 s at
rest (CPU share) and the memory after a forced collection.
  --minutes N     session length (default 15; --quick: 3)
  --kinds LIST    kinds of work, comma-separated (default node,link,notes,select,details,3d,play,pdf,image,open)
  --collect-each  also force a collection after each minute's reading, and read again
  --kind KIND     per-kind mode: KIND repeated --times times (default 100), memory after a
                  collection before and after; pdf and image also in the bare window
  --json FILE     also writes the figures as JSON
  --shots FOLDER  keeps a screenshot after each kind of work (the first round)
`);

const here = dirname(fileURLToPath(import.meta.url));
const tree = measuredTree();
const program = join(tree.build, 'collecting_program');
const quick = process.argv.includes('--quick');
const minutes = Number(option('--minutes', quick ? 3 : 15));
const allKinds = ['node', 'link', 'notes', 'select', 'details', '3d', 'play', 'pdf', 'image', 'open'];
const kinds = option('--kinds', allKinds.join(',')).split(',');
const collectEach = process.argv.includes('--collect-each');
const perKind = option('--kind');
const times = Number(option('--times', 100));
const shots = option('--shots');
if (shots) await mkdir(shots, { recursive: true });
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const restSeconds = 60;
const collectSettle = 5000;

// Places on the screen of the 1440×900 window that the program keeps at 80,50, in the example's
// pinned layout as "Fit graph" shows it.
const at = {
  title: [579, 107],
  open: [1329, 115],
  view2d: [1056, 187],
  view3d: [1093, 187],
  addNode: [1175, 187],
  addLink: [1245, 187],
  fit: [1388, 187],
  play: [561, 187],
  planNext: [875, 921],
  planLeave: [119, 921],
  saveInEditor: [981, 900],
  saveInDetails: [1026, 900],
  oilAccounts: [951, 559],
  pdfCard: [1375, 766],
  pointLight: [1036, 668],
  chartCard: [1256, 766],
  chartNext: [485, 881],
  editDetails: [450, 438],
  background: [484, 461],
  park: [780, 62],
};
const planSteps = 32;
const canvas = { x: 390, y: 235, width: 1120, height: 700 };
const eventColour = '#efa560';
const paper = '#fbf8ed';
const viewerBox = { x: 400, y: 270, width: 800, height: 500 };
const otherColour = '#80c6df';

function driver(session, child) {
  const click = (place) => session.xdotool('mousemove', ...place, 'click', '1');
  const key = (...names) => session.xdotool('key', ...names);
  const type = (text) => session.xdotool('type', '--delay', '20', text);
  // Waits until `test` holds for a screenshot (of `area`), or `cap` seconds pass (then says so).
  async function until(what, area, test, cap = 30) {
    const started = performance.now();
    for (;;) {
      if (test(await session.screenshot(area))) return true;
      if (performance.now() - started > cap * 1000) {
        console.error(`  (${what}: not seen after ${cap} s)`);
        return false;
      }
      await sleep(100);
    }
  }
  // Until the program has gone quiet for a second (an animated picture on screen never lets it:
  // such steps wait a fixed time instead).
  const quiet = () => cpuUntilQuiet(child.pid, 20, undefined, undefined, 0, 1);
  const exampleShown = () => until('the example', canvas, (shot) => colourCount(shot, eventColour) > 2000, 60);
  // The example as "Fit graph" shows it, nothing selected, the pointer away from the page.
  async function home() {
    await click(at.fit);
    await session.xdotool('mousemove', ...at.park);
    await quiet();
  }
  return { click, key, type, until, quiet, exampleShown, home };
}

/** The kinds of work, each from the example shown in 2D with nothing selected, and back there. */
function kindsOf(session, child, round) {
  const { click, key, type, until, quiet, exampleShown, home } = driver(session, child);
  // With --shots, the first round keeps a screenshot at each kind's middle.
  const snap = (name) => (shots && round === 0 ? session.keep(join(shots, `${name}.png`)) : null);
  return {
    async node() {
      await click(at.addNode);
      await quiet();
      await key('Tab');
      await type(`Memory node ${round}`);
      await snap('node');
      await click(at.saveInEditor);
      await quiet();
      // The new node's details are open, and it is selected.
      await key('Escape');
      await quiet();
      await key('Escape');
      await home();
    },
    async link() {
      await click(at.addLink);
      await quiet();
      // The first relationship type, between the form's first two nodes.
      await key('Tab', 'Down');
      await snap('link');
      await click(at.saveInEditor);
      await quiet();
      await key('Escape');
      await quiet();
      await key('Escape');
      await home();
    },
    async notes() {
      await click(at.oilAccounts);
      await quiet();
      await click(at.editDetails);
      await quiet();
      await key('Tab', 'Tab', 'ctrl+End');
      await type(` Read again (${round}).`);
      await snap('notes');
      await click(at.saveInDetails);
      await quiet();
      await key('Escape');
      await quiet();
      await key('Escape');
      await home();
    },
    async select() {
      await click(at.oilAccounts);
      await quiet();
      await click(at.background);
      await home();
    },
    async details() {
      await click(at.title);
      await quiet();
      await snap('details');
      await key('Escape');
      await home();
    },
    async '3d'() {
      await click(at.view3d);
      await sleep(3000);
      await quiet();
      await snap('3d');
      await click(at.view2d);
      await exampleShown();
      await home();
    },
    async play() {
      await click(at.play);
      await quiet();
      for (let step = 1; step < planSteps; step += 1) {
        await click(at.planNext);
        await sleep(800);
      }
      await snap('play');
      await sleep(2000);
      await click(at.planLeave);
      await exampleShown();
      await home();
    },
    async pdf() {
      await click(at.oilAccounts);
      await quiet();
      await click(at.pdfCard);
      await until('the PDF', viewerBox, (shot) => colourCount(shot, paper) > 100000);
      await snap('pdf');
      await session.xdotool('mousemove', ...at.park);
      await quiet();
      await key('Escape');
      await quiet();
      await key('Escape');
      await home();
    },
    async image() {
      // The point light's second file is an animated picture: its card and viewer never go quiet.
      await click(at.pointLight);
      await sleep(2500);
      await click(at.chartCard);
      await sleep(2500);
      await click(at.chartNext);
      await sleep(2500);
      await snap('image');
      await key('Escape');
      await sleep(1000);
      await key('Escape');
      await home();
    },
    async open() {
      // "Saved graphs" lists the newest first: the example, which the session edits, then the other.
      await click(at.open);
      await quiet();
      await key('Tab', 'Tab', 'Tab', 'Return');
      await until('the other graph', canvas, (shot) => colourCount(shot, otherColour) > 500, 60);
      await snap('open');
      await quiet();
      await click(at.open);
      await quiet();
      await key('Tab', 'Return');
      await exampleShown();
      await home();
    },
  };
}

/** A fresh session: Xvfb, a library with a second graph, the program on the example. */
async function startProgram() {
  const session = await xvfbSession('1600x1000');
  const root = libraryRoot(session);
  await seedLibrary(tree, root, session.env, [scaleGraph(40)]);
  // Without an active graph the program opens the built-in example, which it seeds.
  await unlink(join(root, 'settings.json')).catch(() => {});
  const child = session.start(program);
  await windowNamed(session, '^Vantrel Graph$');
  await driver(session, child).exampleShown();
  await cpuUntilQuiet(child.pid, 120, undefined, undefined, 0, 3);
  return { session, child };
}

/**
 * Forces a collection (the extension writes "collected" once it has run), gives the allocator
 * `collectSettle` ms to hand the freed pages back, and reads the web process.
 */
async function collect(child) {
  const done = (child.output.match(/^collected$/gm) ?? []).length;
  process.kill(child.pid, 'SIGUSR2');
  const started = performance.now();
  while ((child.output.match(/^collected$/gm) ?? []).length === done) {
    if (performance.now() - started > 60_000) throw new Error('no collection within 60 s');
    await sleep(100);
  }
  await sleep(collectSettle);
  return webReading(child.pid);
}

async function restShare(child) {
  await sleep(5000);
  const from = await cpuOf(child.pid);
  await sleep(restSeconds * 1000);
  const to = await cpuOf(child.pid);
  return { web: ((to.web - from.web) / (restSeconds * 1000)) * 100, ui: ((to.ui - from.ui) / (restSeconds * 1000)) * 100 };
}

const mb = (value) => (value === undefined ? '' : value.toFixed(0));

async function sessionMode() {
  const { session, child } = await startProgram();
  const { key } = driver(session, child);
  const started = performance.now();
  const curve = [{ minute: 0, rounds: 0, ...(await webReading(child.pid)) }];
  const restFresh = await restShare(child);
  const counts = Object.fromEntries(kinds.map((kind) => [kind, 0]));
  let rounds = 0;
  try {
    let nextMinute = 1;
    const sessionStart = performance.now();
    while (nextMinute <= minutes) {
      const work = kindsOf(session, child, rounds);
      for (const kind of kinds) {
        await work[kind]();
        counts[kind] += 1;
        while ((performance.now() - sessionStart) / 60000 >= nextMinute && nextMinute <= minutes) {
          const reading = { minute: nextMinute, rounds, ...(await webReading(child.pid)) };
          if (collectEach) reading.collected = await collect(child);
          curve.push(reading);
          console.error(`minute ${nextMinute}: ${mb(reading.rss)} MB, ${reading.imageDecoders} ImageDecoder, ${reading.eventfds} eventfds`);
          nextMinute += 1;
        }
      }
      rounds += 1;
    }
    await key('Escape');
    const rest = await restShare(child);
    const afterRest = await webReading(child.pid);
    const collected = await collect(child);
    return { curve, counts, rounds, restFresh, rest, afterRest, collected, seconds: (performance.now() - started) / 1000 };
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.close();
  }
}

async function bareKind(kind) {
  const folder = await mkdtemp(join(tmpdir(), 'desktop-memory-'));
  const server = await serve(folder);
  const session = await xvfbSession('1600x1000');
  try {
    await copyFile(join(here, 'pages', 'bare-media.html'), join(folder, 'bare-media.html'));
    const file = kind === 'pdf' ? 'documents/harbour-board-oil-accounts.pdf' : 'images/point-light-flash.gif';
    await copyFile(join(tree.example, 'assets', file), join(folder, kind === 'pdf' ? 'file.pdf' : 'file.gif'));
    const base = `http://127.0.0.1:${server.address().port}/`;
    const url = `${base}bare-media.html?kind=${kind}&times=${times}&pace=1500&src=${kind === 'pdf' ? 'file.pdf' : 'file.gif'}`;
    const child = session.start(join(tree.build, 'bare_webview'), [url, '1440x900']);
    await windowNamed(session, '^Bare web view$');
    await cpuUntilQuiet(child.pid, 60, undefined, undefined, 0, 3);
    const before = await collect(child);
    await session.xdotool('mousemove', 300, 300, 'click', '1');
    const { until } = driver(session, child);
    await until('the bare rounds', { x: 100, y: 100, width: 50, height: 50 }, (shot) => colourCount(shot, '#2e8b57') > 2000, times * 20);
    const after = await collect(child);
    return { before, after };
  } finally {
    await session.close();
    server.close();
    await rm(folder, { recursive: true, force: true });
  }
}

async function kindMode(kind) {
  const { session, child } = await startProgram();
  try {
    const before = await collect(child);
    for (let round = 0; round < times; round += 1) {
      await kindsOf(session, child, round)[kind]();
      if ((round + 1) % 10 === 0) console.error(`${kind}: ${round + 1} of ${times}, ${mb((await webReading(child.pid)).rss)} MB`);
    }
    const after = await collect(child);
    const rest = await restShare(child);
    return { before, after, rest };
  } catch (error) {
    throw new Error(`${error.message}\n${child.output.slice(-2000)}`);
  } finally {
    await session.close();
  }
}

if (perKind) {
  const studio = await kindMode(perKind);
  const bare = ['pdf', 'image'].includes(perKind) ? await bareKind(perKind) : null;
  console.log(`\n"${perKind}" ${times} times: web process memory after a collection, MB (VmRSS)`);
  const kept = (run) => run.after.rss - run.before.rss;
  const rows = [['studio', mb(studio.before.rss), mb(studio.after.rss), mb(kept(studio)), String(studio.after.imageDecoders)]];
  if (bare) rows.push(['bare page', mb(bare.before.rss), mb(bare.after.rss), mb(kept(bare)), String(bare.after.imageDecoders)]);
  printTable(['page', 'before', 'after', 'kept', 'ImageDecoder'], rows);
  if (bare) console.log(`studio after / bare page after: ${(studio.after.rss / bare.after.rss).toFixed(2)}`);
  console.log(`at rest after: web ${studio.rest.web.toFixed(2)} % of a core, UI ${studio.rest.ui.toFixed(2)} %`);
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify({ studio, bare }, null, 1));
} else {
  const result = await sessionMode();
  console.log(`\nThe desktop program (${program}), ${minutes} minutes of ${kinds.join(', ')}: ${result.rounds} rounds.`);
  console.log('Web process each minute: resident memory as the system sees it (MB), threads, ImageDecoder threads, eventfds');
  printTable(
    ['minute', 'rounds', 'VmRSS', 'Rss', 'Pss', ...(collectEach ? ['collected'] : []), 'threads', 'ImageDecoder', 'eventfds'],
    result.curve.map((reading) => [
      String(reading.minute), String(reading.rounds), mb(reading.rss), mb(reading.rollupRss), mb(reading.pss),
      ...(collectEach ? [mb(reading.collected?.rss)] : []),
      String(reading.threads), String(reading.imageDecoders), String(reading.eventfds),
    ]),
  );
  const at3 = result.curve.find((reading) => reading.minute === 3);
  const at13 = result.curve.find((reading) => reading.minute === 13);
  if (at3 && at13) console.log(`growth from minute 3 to minute 13: ${mb(at13.rss - at3.rss)} MB`);
  console.log(`at rest for ${restSeconds} s: fresh ${result.restFresh.web.toFixed(2)} % of a core (web), after the session ${result.rest.web.toFixed(2)} % (UI ${result.rest.ui.toFixed(2)} %)`);
  console.log(`after the session: ${mb(result.afterRest.rss)} MB; after a collection ${mb(result.collected.rss)} MB, ${result.collected.threads} threads, ${result.collected.imageDecoders} ImageDecoder, ${result.collected.eventfds} eventfds`);
  const json = option('--json');
  if (json) await writeFile(json, JSON.stringify(result, null, 1));
}
