// Shared equipment of the page benchmarks: command-line options, test pages made of the built
// studio markup with a bundled entry in place of app.js, a static server for them on 127.0.0.1,
// the CDP Performance counters, the median, and a plain text table.
import { createServer } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { build } from 'esbuild';

/** The value after `--name` on the command line, or `fallback`. */
export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

/**
 * Bundles each entry of `entries` (page name → module path) into `folder` and writes
 * `<page>.html`, the studio markup of `dist`/index.html loading that bundle.
 */
export async function preparePages(dist, folder, entries) {
  const markup = await readFile(join(dist, 'index.html'), 'utf8');
  const appScript = '<script src="app.js" defer></script>';
  if (!markup.includes(appScript)) throw new Error(`${dist}/index.html has no ${appScript}`);
  for (const [page, entry] of Object.entries(entries)) {
    await build({ entryPoints: [entry], bundle: true, format: 'iife', target: 'chrome120', outfile: join(folder, `${page}.js`), logLevel: 'silent' });
    await writeFile(join(folder, `${page}.html`), markup.replace(appScript, `<script src="${page}.js" defer></script>`));
  }
}

/** Serves the files of `folder` on a free loopback port; answers the listening server. */
export function serve(folder) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };
  const server = createServer(async (request, response) => {
    const file = normalize(join(folder, new URL(request.url, 'http://127.0.0.1').pathname));
    if (!file.startsWith(folder + sep)) return response.writeHead(403).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

/** The page's CDP Performance metrics as a record name → value. */
export async function counters(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
}

/** The median of the numbers. */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Prints rows of texts under the header: the first column left-aligned, the others right. */
export function printTable(header, rows) {
  const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
  const line = (cells) => cells.map((cell, column) => (column < 1 ? cell.padEnd(widths[column]) : cell.padStart(widths[column]))).join('  ');
  console.log(line(header));
  for (const row of rows) console.log(line(row));
}
