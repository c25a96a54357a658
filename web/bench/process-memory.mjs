// What the memory benchmark reads of a process from /proc, as the system sees it: resident memory
// (VmRSS of status, Rss and Pss of smaps_rollup, in MB), the number of threads with a given name
// (comm), and the number of open eventfds.
import { readdir, readFile, readlink } from 'node:fs/promises';
import { descendants } from './xvfb-session.mjs';

const megabytes = (kilobytes) => kilobytes / 1024;

function field(text, name) {
  const match = new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text);
  return match ? Number(match[1]) : NaN;
}

/** { rss, rollupRss, pss } in MB, or null once the process is gone. */
export async function residentOf(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => null);
  if (status === null) return null;
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  return { rss: megabytes(field(status, 'VmRSS')), rollupRss: megabytes(field(rollup, 'Rss')), pss: megabytes(field(rollup, 'Pss')) };
}

/** The names (comm) of the process's threads. */
export async function threadNames(pid) {
  const tasks = await readdir(`/proc/${pid}/task`).catch(() => []);
  const names = [];
  for (const task of tasks) {
    const name = await readFile(`/proc/${pid}/task/${task}/comm`, 'utf8').catch(() => null);
    if (name !== null) names.push(name.trim());
  }
  return names;
}

/** The number of the process's open file descriptors that are eventfds. */
export async function eventfdCount(pid) {
  const entries = await readdir(`/proc/${pid}/fd`).catch(() => []);
  let count = 0;
  for (const entry of entries) {
    const target = await readlink(`/proc/${pid}/fd/${entry}`).catch(() => '');
    if (target === 'anon_inode:[eventfd]') count += 1;
  }
  return count;
}

/** The ids of the WebKit web processes under `pid`. */
export async function webProcesses(pid) {
  const found = [];
  for (const child of await descendants(pid)) {
    const name = await readFile(`/proc/${child}/comm`, 'utf8').catch(() => '');
    if (name.startsWith('WebKitWebProces')) found.push(child);
  }
  return found;
}

/**
 * One reading of the web processes under `pid` (memory summed over them; a page with frames of
 * other sites may have more than one): { processes, rss, rollupRss, pss, threads, imageDecoders,
 * eventfds }.
 */
export async function webReading(pid) {
  const reading = { processes: 0, rss: 0, rollupRss: 0, pss: 0, threads: 0, imageDecoders: 0, eventfds: 0 };
  for (const web of await webProcesses(pid)) {
    const memory = await residentOf(web);
    if (!memory) continue;
    const names = await threadNames(web);
    reading.processes += 1;
    reading.rss += memory.rss;
    reading.rollupRss += memory.rollupRss;
    reading.pss += memory.pss;
    reading.threads += names.length;
    reading.imageDecoders += names.filter((name) => name === 'ImageDecoder').length;
    reading.eventfds += await eventfdCount(web);
  }
  return reading;
}
