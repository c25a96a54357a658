// Builds the studio page into an output folder:
//   app.js      web/studio/main.js bundled and minified by esbuild (one classic script);
//   index.html  web/studio/index.html with its slots filled: the style sheet inlined into
//               `app-style`, the brand mark as a data URL, the built-in example graph from
//               example/graph.json, the viewer template copy, and the licence texts of every npm
//               package whose code ended up in app.js (taken from esbuild's metafile).
// `buildPage({ root, out, viewerTemplate })` returns { metafile, notices }; the metafile is not
// written to `out`, which holds only what the desktop program embeds.
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { createRequire } from 'node:module';

// The browsers the page runs in: WebKitGTK 2.4x (Safari 16.4 engine level and later) in the
// desktop program, Chromium through the test host.
const targets = ['chrome120', 'safari16.4'];

const slotPattern = /\{\{(app-style|brand-mark|demo-graph|viewer-template|third-party-notices)\}\}/g;
const requiredSlots = ['app-style', 'brand-mark', 'demo-graph', 'viewer-template', 'third-party-notices'];

const licenceFileNames = /^(licen[cs]e|copying)([.-][\w.-]*)?$/i;

/** JSON text that cannot end a script element or trip a script parser when placed inside one. */
export function scriptSafeJson(value) {
  return JSON.stringify(value)
    .replace(/</g, '\\u003c')
    .replace(/\u2028/g, '\\u2028')
    .replace(/\u2029/g, '\\u2029');
}

/** The folder of the npm package that a metafile input path belongs to, or null for own code. */
export function packageFolderOf(inputPath) {
  const parts = inputPath.split(/[\\/]/);
  const at = parts.lastIndexOf('node_modules');
  if (at < 0 || at + 1 >= parts.length) return null;
  const length = parts[at + 1].startsWith('@') ? 2 : 1;
  if (at + length >= parts.length) return null;
  return parts.slice(0, at + 1 + length).join('/');
}

function licenceName(manifest) {
  if (typeof manifest.license === 'string') return manifest.license;
  if (manifest.license && typeof manifest.license.type === 'string') return manifest.license.type;
  if (Array.isArray(manifest.licenses)) {
    return manifest.licenses.map((entry) => (typeof entry === 'string' ? entry : entry.type)).join(' OR ');
  }
  return '';
}

async function readLicenceText(folder, label) {
  // The plain LICENSE/LICENCE file comes before variants such as LICENSE-MIT or COPYING.
  const names = (await readdir(folder))
    .filter((name) => licenceFileNames.test(name))
    .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : 1));
  if (names.length === 0) {
    throw new Error(`${label} is bundled into app.js but has no licence file in ${folder}`);
  }
  return (await readFile(join(folder, names[0]), 'utf8')).replace(/\r\n/g, '\n').trim();
}

function rank(name) {
  const lower = name.toLowerCase();
  if (/^licen[cs]e(\.(md|txt|markdown))?$/.test(lower)) return 0;
  if (lower.startsWith('licen')) return 1;
  return 2;
}

/**
 * The licence notices of every npm package with code in the bundle, as a list of
 * { name, version, license, text } sorted by name and version. `base` is the folder the metafile's
 * input paths are relative to.
 */
export async function collectNotices(metafile, base) {
  const folders = new Set();
  for (const output of Object.values(metafile.outputs ?? {})) {
    for (const [path, input] of Object.entries(output.inputs ?? {})) {
      if (input.bytesInOutput === 0) continue; // tree-shaken away: none of its code is shipped
      const folder = packageFolderOf(path);
      if (folder) folders.add(folder);
    }
  }
  const byId = new Map();
  for (const folder of folders) {
    const absolute = join(base, folder);
    const manifest = JSON.parse(await readFile(join(absolute, 'package.json'), 'utf8'));
    const id = `${manifest.name}@${manifest.version}`;
    if (byId.has(id)) continue;
    byId.set(id, {
      name: manifest.name,
      version: manifest.version,
      license: licenceName(manifest),
      text: await readLicenceText(absolute, id),
    });
  }
  return [...byId.values()].sort((a, b) =>
    a.name === b.name ? a.version.localeCompare(b.version) : a.name < b.name ? -1 : 1,
  );
}

async function readExampleGraph(root) {
  const path = join(root, 'example', 'graph.json');
  let text;
  try {
    text = await readFile(path, 'utf8');
  } catch (error) {
    throw new Error(`The built-in example graph could not be read from ${path}: ${error.message}`);
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new Error(`The built-in example graph ${path} is not valid JSON: ${error.message}`);
  }
}

/** Fills every slot of the page source in one pass; inserted text is never searched again. */
export function fillPage(source, values) {
  for (const slot of requiredSlots) {
    if (!source.includes(`{{${slot}}}`)) throw new Error(`The page source has no {{${slot}}} slot`);
  }
  return source.replace(slotPattern, (_, slot) => values[slot]);
}

/**
 * The characters above U+00FF in a built script, each with the text around it. esbuild writes
 * every other character as an escape, but not those in the literal parts of a tagged template
 * (`` mixedText`a — b` ``), whose raw text the tag may read. One such character makes the desktop
 * engine keep the whole script, and the page's copy of the viewer page that holds it, as two-byte
 * text: the studio page then parses for about a second longer at every start, its window blank.
 * Such a character is written as an escape in the source (`\u2014`).
 */
export function wideCharacters(script) {
  return [...script.matchAll(/[^\u0000-\u00ff]/gu)].map((found) => ({
    character: found[0],
    context: script.slice(Math.max(0, found.index - 40), found.index + 40),
  }));
}

/** Fails with the places of the characters above U+00FF in the built script `name`. */
function checkNarrow(name, script) {
  const wide = wideCharacters(script);
  if (wide.length === 0) return;
  const places = wide.map(({ character, context }) => `U+${character.codePointAt(0).toString(16).toUpperCase()} in …${context}…`);
  throw new Error(`${name} holds characters above U+00FF; write them as escapes (\\u…) in the source:\n${places.join('\n')}`);
}

/**
 * Bundles the script whose entry is `entry` for the page's browsers (one minified IIFE with its
 * metafile), with the extra esbuild options given. esbuild is the web application's build tool:
 * it is resolved from web/ like its other packages. A script with a character above U+00FF fails
 * the build (see wideCharacters).
 */
export async function bundleScript(web, entry, options) {
  const esbuild = createRequire(join(web, 'package.json'))('esbuild');
  const result = await esbuild.build({
    absWorkingDir: web,
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: targets,
    minify: true,
    metafile: true,
    logLevel: 'silent',
    ...options,
  });
  const script = result.outputFiles ? result.outputFiles[0].text : await readFile(options.outfile, 'utf8');
  checkNarrow(entry, script);
  return result;
}

export async function buildPage({ root, out, viewerTemplate = '' }) {
  const web = join(root, 'web');
  const studio = join(web, 'studio');
  await mkdir(out, { recursive: true });
  const result = await bundleScript(web, join(studio, 'main.js'), { outfile: join(out, 'app.js') });
  const notices = await collectNotices(result.metafile, web);

  const [source, styleSheet, brandMark, graph] = await Promise.all([
    readFile(join(studio, 'index.html'), 'utf8'),
    readFile(join(studio, 'style.css'), 'utf8'),
    readFile(join(studio, 'brand-mark.svg')),
    readExampleGraph(root),
  ]);
  if (/<\/style/i.test(styleSheet)) throw new Error('The style sheet must not contain "</style"');

  const page = fillPage(source, {
    'app-style': `\n${styleSheet.trim()}\n`,
    'brand-mark': `data:image/svg+xml;base64,${brandMark.toString('base64')}`,
    'demo-graph': scriptSafeJson(graph),
    'viewer-template': scriptSafeJson(String(viewerTemplate)),
    'third-party-notices': scriptSafeJson(notices),
  });
  await writeFile(join(out, 'index.html'), page);
  return { metafile: result.metafile, notices };
}
