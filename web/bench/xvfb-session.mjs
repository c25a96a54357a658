// Shared equipment of the desktop benchmarks: an Xvfb server on a free display with a temporary
// HOME and XDG folders (never the user's own), programs started there and ended at the close by
// process id with their children, xdotool, screenshots as pixel arrays, points found by colour,
// and the CPU time of a process and its web processes from /proc.
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const clockTick = 10; // ms per /proc tick (CLK_TCK 100)

/** The ids of the process's descendants. */
export async function descendants(pid) {
  const found = [];
  const tasks = await readdir(`/proc/${pid}/task`).catch(() => []);
  for (const task of tasks) {
    const text = await readFile(`/proc/${pid}/task/${task}/children`, 'utf8').catch(() => '');
    for (const child of text.split(' ').filter(Boolean).map(Number)) found.push(child, ...(await descendants(child)));
  }
  return found;
}

async function stat(pid) {
  const text = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  if (text === null) return null;
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), cpu: (Number(fields[11]) + Number(fields[12])) * clockTick };
}

/** CPU ms so far of the process (`ui`) and of its WebKit web processes (`web`). */
export async function cpuOf(pid) {
  const own = await stat(pid);
  let web = 0;
  for (const child of await descendants(pid)) {
    const found = await stat(child);
    if (found?.name.startsWith('WebKitWebProces')) web += found.cpu;
  }
  return { ui: own?.cpu ?? 0, web };
}

/**
 * Waits until the process and its web processes stay quiet (under 30 ms of CPU in every second of
 * `hold` seconds in a row, above `idle` ms a second of work that never ends, such as a text
 * caret's blinking) or `capSeconds` pass, counting from `from` (a cpuOf answer) and `since`
 * (performance.now()). A work that pauses for a moment between its steps, as a start does while it
 * waits on a file or a timer, needs a `hold` longer than its pauses. Answers { ui, web: CPU ms until
 * the quiet stretch began, less the idle work of that time, seconds, quiet }.
 */
export async function cpuUntilQuiet(pid, capSeconds, from = { ui: 0, web: 0 }, since = performance.now(), idle = 0, hold = 1) {
  const samples = [];
  const answer = (sample, quiet) => {
    const seconds = (sample.at - since) / 1000;
    return { ui: sample.ui - from.ui, web: Math.max(0, sample.web - from.web - idle * seconds), seconds, quiet };
  };
  const quietSecondTo = (sample) => {
    const windowStart = samples.findLast((earlier) => earlier.at <= sample.at - 1000);
    return windowStart && sample.ui + sample.web - windowStart.ui - windowStart.web < 30 + idle ? windowStart : null;
  };
  for (;;) {
    const now = await cpuOf(pid);
    const at = performance.now();
    samples.push({ at, ...now });
    // Back from now, second by second, while each was quiet: quiet once that reaches `hold` seconds.
    for (let index = samples.length - 1; index >= 0; index -= 1) {
      const windowStart = quietSecondTo(samples[index]);
      if (!windowStart) break;
      if (at - windowStart.at >= hold * 1000) return answer(windowStart, true);
    }
    if (at - since >= capSeconds * 1000) return answer(samples.at(-1), false);
    await sleep(250);
  }
}

/** The CPU ms a second that the process and its web processes spend over `seconds` of idling. */
export async function idleRate(pid, seconds) {
  const from = await cpuOf(pid);
  await sleep(seconds * 1000);
  const to = await cpuOf(pid);
  return (to.ui + to.web - from.ui - from.web) / seconds;
}

/** A pixel colour '#rrggbb' as [r, g, b]. */
export const rgb = (colour) => [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));

/**
 * Starts Xvfb with a screen of `screen` ("WxH") and a temporary HOME. Answers the session:
 * { env, work, start(program, args) → child, stop(child), xdotool(...args), screenshot(crop?),
 * keep(file), close() }.
 */
export async function xvfbSession(screen = '1600x1000') {
  const work = await mkdtemp(join(tmpdir(), 'vantrel-bench-'));
  const started = [];
  const env = {
    ...process.env,
    HOME: join(work, 'home'),
    XDG_DATA_HOME: join(work, 'data'),
    XDG_CONFIG_HOME: join(work, 'config'),
    XDG_CACHE_HOME: join(work, 'cache'),
    XDG_RUNTIME_DIR: join(work, 'runtime'),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.WAYLAND_DISPLAY;
  for (const name of ['HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) await mkdir(env[name], { recursive: true, mode: 0o700 });

  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${screen}x24`, '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  started.push(server);
  env.DISPLAY = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.once('exit', () => reject(new Error('Xvfb ended before it named its display')));
  });

  const xdotool = async (...args) => (await run('xdotool', args.map(String), { env })).stdout.trim();
  for (let tries = 0; ; tries += 1) {
    try {
      await xdotool('getdisplaygeometry');
      break;
    } catch (error) {
      if (tries > 100) throw error;
      await sleep(200);
    }
  }

  function start(program, args = [], extra = {}) {
    const child = spawn(program, args, { env: { ...env, ...extra }, stdio: ['ignore', 'pipe', 'pipe'] });
    child.output = '';
    child.stdout.on('data', (chunk) => (child.output += chunk));
    child.stderr.on('data', (chunk) => (child.output += chunk));
    started.push(child);
    return child;
  }

  /** Ends a started child and its descendants, by id, and waits for it. */
  async function stop(child) {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((done) => child.once('exit', done));
    for (const pid of await descendants(child.pid)) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await ended;
    clearTimeout(timer);
  }

  /** The screen (or the crop {x, y, width, height} of it) as { x, y, width, height, pixels }. */
  async function screenshot(crop) {
    const args = ['-window', 'root', ...(crop ? ['-crop', `${crop.width}x${crop.height}+${crop.x}+${crop.y}`] : []), '-depth', '8', 'ppm:-'];
    // Now and then the display refuses one client while a program on it starts; the next try works.
    let stdout;
    for (let tries = 0; !stdout; tries += 1) {
      try {
        ({ stdout } = await run('import', args, { env, encoding: 'buffer', maxBuffer: 64 << 20 }));
      } catch (error) {
        if (tries >= 20) throw error;
        await sleep(100);
      }
    }
    const header = stdout.subarray(0, 64).toString('latin1').split(/\s+/);
    const [width, height] = [Number(header[1]), Number(header[2])];
    const start = `${header[0]}\n${header[1]} ${header[2]}\n${header[3]}\n`.length;
    return { x: crop?.x ?? 0, y: crop?.y ?? 0, width, height, pixels: stdout.subarray(start) };
  }

  /** Saves the screen as a PNG file. */
  const keep = (file) => run('import', ['-window', 'root', file], { env });

  async function close() {
    for (const child of started.reverse()) await stop(child);
    await rm(work, { recursive: true, force: true });
  }

  return { env, work, start, stop, xdotool, screenshot, keep, close };
}

/** The number of pixels of the shot within 12 (summed over r, g, b) of the colour. */
export function colourCount(shot, colour) {
  const [r, g, b] = rgb(colour);
  let count = 0;
  const { pixels } = shot;
  for (let at = 0; at + 2 < pixels.length; at += 3) {
    if (Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b) <= 12) count += 1;
  }
  return count;
}

/** The screen point, nearest the shot's centre, of a pixel of one of the colours (the middle of its blob). */
export function colourPoint(shot, colours) {
  const targets = colours.map(rgb);
  const { width, height, pixels } = shot;
  const matches = (x, y) => {
    const at = (y * width + x) * 3;
    return targets.some(([r, g, b]) => Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b) <= 12);
  };
  let best = null;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const distance = Math.hypot(x - width / 2, y - height / 2);
      if ((best === null || distance < best.distance) && matches(x, y)) best = { x, y, distance };
    }
  }
  if (best === null) throw new Error(`none of ${colours.join(', ')} on screen`);
  let sx = 0;
  let sy = 0;
  let n = 0;
  for (let y = best.y - 6; y <= best.y + 6; y += 1) {
    for (let x = best.x - 6; x <= best.x + 6; x += 1) {
      if (x >= 0 && y >= 0 && x < width && y < height && matches(x, y)) [sx, sy, n] = [sx + x, sy + y, n + 1];
    }
  }
  return { x: shot.x + Math.round(sx / n), y: shot.y + Math.round(sy / n) };
}

/**
 * The screen point nearest the shot's centre whose 9×9 square is all near the shot's commonest
 * colour: bare background, at least 4 px from any drawn line (a link's hit line reaches 3.3 px
 * beyond its drawn line at the fitted scale of 0.36).
 */
export function emptyPoint(shot) {
  const { width, height, pixels } = shot;
  const tally = new Map();
  for (let at = 0; at < pixels.length; at += 3 * 7) {
    const key = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
    tally.set(key, (tally.get(key) ?? 0) + 1);
  }
  const common = [...tally].sort((a, b) => b[1] - a[1])[0][0];
  const [r, g, b] = [(common >> 16) & 255, (common >> 8) & 255, common & 255];
  const plain = (x, y) => {
    const at = (y * width + x) * 3;
    return Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b) <= 6;
  };
  const candidates = [];
  for (let y = 4; y < height - 4; y += 2) for (let x = 4; x < width - 4; x += 2) candidates.push({ x, y });
  candidates.sort((a, b) => Math.hypot(a.x - width / 2, a.y - height / 2) - Math.hypot(b.x - width / 2, b.y - height / 2));
  for (const { x, y } of candidates) {
    let clear = true;
    for (let dy = -4; dy <= 4 && clear; dy += 1) for (let dx = -4; dx <= 4 && clear; dx += 1) clear = plain(x + dx, y + dy);
    if (clear) return { x: shot.x + x, y: shot.y + y };
  }
  throw new Error('no empty background on screen');
}
