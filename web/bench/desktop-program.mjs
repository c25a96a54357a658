// Shared equipment of the benchmarks that run the desktop program and the bare WebKitGTK window
// under Xvfb (xvfb-session.mjs): the program's library in a session's temporary HOME, seeding it
// with documents through the test host's save_project, finding a shown window, and waiting until a
// window shows nodes of the benchmark documents.
import { spawn } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { colourCount } from './xvfb-session.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** The node colours of the benchmark documents (pages/synthetic-graph.mjs) as drawn in 2D. */
export const nodeColours = ['#80c6df', '#f2a967', '#91bc9c'];

/** The program's library root in the session's temporary HOME. */
export const libraryRoot = (session) => join(session.env.XDG_DATA_HOME, 'org.vantrel.graph.desktop', 'prototype');

/**
 * Saves each of `saves` into the library at `root` through the test host (`tree.testhost`) of the
 * measured build: each entry is a document, or { graph, references } for one whose attachments
 * name built-in files ("builtin:" and the path).
 */
export async function seedLibrary(tree, root, env, saves) {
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
    for (const save of saves) {
      const { graph, references = {} } = save.graph?.graph ? save : { graph: save };
      const response = await fetch(`${origin}/invoke/save_project`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ graph, session: null, revision: null, references }),
      });
      if (!response.ok) throw new Error(`could not seed ${graph.graph.title}: ${await response.text()}`);
    }
  } finally {
    host.kill('SIGTERM');
  }
}

/** The window named `name` once shown: { id, x, y, width, height }. */
export async function windowNamed(session, name) {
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

/** The middle of the graph canvas of a window placed at `place`, clear of the sidebar and the toolbars. */
export function canvasOf(place) {
  return {
    x: place.x + Math.round(place.width * 0.3),
    y: place.y + Math.round(place.height * 0.3),
    width: Math.round(place.width * 0.55),
    height: Math.round(place.height * 0.5),
  };
}

/**
 * Waits until the canvas shows more than `pixels` pixels of `colour` (screenshots back to back);
 * answers the seconds since `started` (performance.now()). Throws after `cap` seconds.
 */
export async function untilShown(session, canvas, started, cap, { colour = nodeColours[0], pixels = 100, what = 'nodes' } = {}) {
  for (;;) {
    if (colourCount(await session.screenshot(canvas), colour) > pixels) return (performance.now() - started) / 1000;
    if (performance.now() - started > cap * 1000) throw new Error(`no ${what} on screen after ${cap} s`);
  }
}
