// Builds the viewer page template, the one self-contained HTML file that the presentation export
// fills: web/viewer/index.html with its slots filled by the studio's style sheet followed by
// web/viewer/viewer.css, the brand mark as a data URL, web/viewer/main.js bundled and minified by
// esbuild into one classic inline script (no module system, no network: the page opens from
// file://), and the licence texts of every npm package whose code is in that script. The two
// placeholders __PRESENTATION_TITLE__ and __PRESENTATION_DATA__ stay, once each.
// `buildViewer({ root, out })` writes `viewer-template.html` into `out` and answers its text.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { bundleScript, collectNotices, scriptSafeJson } from './build-page.mjs';

const placeholders = ['__PRESENTATION_TITLE__', '__PRESENTATION_DATA__'];

/** Fills every {{slot}} of `source` in one pass (inserted text is never searched again). */
export function fillSlots(source, values) {
  for (const slot of Object.keys(values)) {
    if (!source.includes(`{{${slot}}}`)) throw new Error(`The viewer page source has no {{${slot}}} slot`);
  }
  return source.replace(/\{\{([\w-]+)\}\}/g, (whole, slot) => {
    if (!Object.hasOwn(values, slot)) throw new Error(`The viewer page source has an unknown slot ${whole}`);
    return values[slot];
  });
}

/** Throws unless each placeholder stands exactly once in the finished template. */
export function checkPlaceholders(template) {
  for (const placeholder of placeholders) {
    const count = template.split(placeholder).length - 1;
    if (count !== 1) throw new Error(`The viewer template holds ${placeholder} ${count} times instead of once`);
  }
}

// Text inlined into an element must not end it early nor carry a placeholder of its own; inside a
// script, an opening tag could also make the parser skip the element's real end.
function checkInlined(text, element, what) {
  const tag = new RegExp(element === 'script' ? '</?script' : `</${element}`, 'i').exec(text);
  if (tag) throw new Error(`${what} must not contain "${tag[0]}"`);
  for (const placeholder of placeholders) {
    if (text.includes(placeholder)) throw new Error(`${what} must not contain ${placeholder}`);
  }
}

export async function buildViewer({ root, out }) {
  const web = join(root, 'web');
  const viewer = join(web, 'viewer');

  const result = await bundleScript(web, join(viewer, 'main.js'), { write: false, outfile: 'viewer.js' });
  const code = result.outputFiles[0].text.trim();
  const notices = await collectNotices(result.metafile, web);

  const [source, studioSheet, viewerSheet, brandMark] = await Promise.all([
    readFile(join(viewer, 'index.html'), 'utf8'),
    readFile(join(web, 'studio', 'style.css'), 'utf8'),
    readFile(join(viewer, 'viewer.css'), 'utf8'),
    readFile(join(web, 'studio', 'brand-mark.svg')),
  ]);
  const styleSheet = `${studioSheet.trim()}\n\n${viewerSheet.trim()}`;
  checkInlined(styleSheet, 'style', 'The style sheets');
  checkInlined(code, 'script', 'The viewer script');
  const noticesJson = scriptSafeJson(notices);
  checkInlined(noticesJson, 'script', 'The licence notices');

  // The source's own comments describe the source; the shipped page does without them.
  const markup = source.replace(/<!--[\s\S]*?-->\n?/g, '');
  const template = fillSlots(markup, {
    'viewer-style': `\n${styleSheet}\n`,
    'brand-mark': `data:image/svg+xml;base64,${brandMark.toString('base64')}`,
    'viewer-code': `\n${code}\n`,
    'third-party-notices': noticesJson,
  });
  checkPlaceholders(template);

  await mkdir(out, { recursive: true });
  await writeFile(join(out, 'viewer-template.html'), template);
  return template;
}

