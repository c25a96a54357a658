#!/usr/bin/env node
// Builds dist-desktop/, the web bundle that the desktop program embeds: the icon-name list for the
// native validator, the viewer page template, the studio page with its script bundle, and the
// example's media.
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { buildIconRegistry, sortedIconNames } from '../web/shared/icon-catalogue.js';
import { buildPage } from './build-page.mjs';
import { buildViewer } from './build-viewer.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// The icon set is the web application's dependency; resolve it from web/ as the page bundle does.
const { icons } = createRequire(join(root, 'web', 'package.json'))('lucide');
const outFlag = process.argv.indexOf('--out');
const out = resolve(outFlag > 0 ? process.argv[outFlag + 1] : join(root, 'dist-desktop'));

await mkdir(out, { recursive: true });

const names = sortedIconNames(buildIconRegistry(icons));
await writeFile(join(out, 'icon-names.json'), JSON.stringify(names));

// The example's attachment files, under builtin/ plus their paths: exactly the files the example
// document names (the extra image of the other built-in reference is not one of them).
const example = JSON.parse(await readFile(join(root, 'example', 'graph.json'), 'utf8'));
await rm(join(out, 'builtin'), { recursive: true, force: true });
for (const { path } of example.attachments) {
  const target = join(out, 'builtin', path);
  await mkdir(dirname(target), { recursive: true });
  await copyFile(join(root, 'example', path), target);
}

const viewerTemplate = await buildViewer({ root, out });
await buildPage({ root, out, viewerTemplate });
