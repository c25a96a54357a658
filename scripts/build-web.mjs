#!/usr/bin/env node
// Builds dist-desktop/, the web bundle that the desktop program embeds: the icon-name list for the
// native validator, the studio page with its script bundle, and the example's media.
import { mkdir, writeFile, cp, rm, stat } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { buildIconRegistry, sortedIconNames } from '../web/shared/icon-catalogue.js';
import { buildPage } from './build-page.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// The icon set is the web application's dependency; resolve it from web/ as the page bundle does.
const { icons } = createRequire(join(root, 'web', 'package.json'))('lucide');
const outFlag = process.argv.indexOf('--out');
const out = resolve(outFlag > 0 ? process.argv[outFlag + 1] : join(root, 'dist-desktop'));

async function exists(path) {
  try {
    await stat(path);
    return true;
  } catch {
    return false;
  }
}

await mkdir(out, { recursive: true });

const names = sortedIconNames(buildIconRegistry(icons));
await writeFile(join(out, 'icon-names.json'), JSON.stringify(names));

const exampleAssets = join(root, 'example', 'assets');
const builtinAssets = join(out, 'builtin', 'assets');
await rm(join(out, 'builtin'), { recursive: true, force: true });
if (await exists(exampleAssets)) {
  await cp(exampleAssets, builtinAssets, { recursive: true });
}

await buildPage({ root, out });
