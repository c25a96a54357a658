// Names of exports and the portability check of attachment paths, shared by the bridge and the
// export dialog: a graph title becomes a file name that every common file system accepts, and a
// presentation's attachment paths must stay distinct and valid on all of them.

import { isAssetPath } from '../shared/validation.js';

const unsafeCharacters = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;
const reservedName = /^(con|prn|aux|nul|com[1-9¹²³]|lpt[1-9¹²³])(\..*)?$/i;
const encoder = new TextEncoder();

/** True for a name that Windows reserves for a device, alone or with any extension. */
function isReservedName(name) {
  return reservedName.test(name);
}

/** The file name for a graph's export: the cleaned title, " - " and the suffix. */
export function exportName(title, suffix) {
  let name = String(title ?? '').normalize('NFC').replace(unsafeCharacters, '-').trim();
  let points = Array.from(name).slice(0, 60);
  while (encoder.encode(points.join('')).length > 160) points = points.slice(0, -1);
  name = points.join('').replace(/[. ]+$/, '');
  if (name === '') name = 'Untitled graph';
  if (isReservedName(name)) name = `Graph-${name}`;
  return `${name} - ${suffix}`;
}

/** The presentation's name: the export name with the suffix "Presentation". */
export function presentationName(title) {
  return exportName(title, 'Presentation');
}

/**
 * Throws the first path problem of the attachments, in document order: an unsafe path, a segment
 * that is not portable, or two paths that collide once letter case is ignored (a file named like
 * another path's folder collides too). The paths seen so far are kept as a tree of segments, so
 * the check costs time and memory in proportion to the paths' total length.
 */
export function checkPortablePaths(attachments) {
  const root = { text: 'assets', folder: true, parent: null, children: new Map() };
  const top = new Map([['assets', root]]);
  const prefixText = (entry) => {
    const segments = [];
    for (let at = entry; at; at = at.parent) segments.push(at.text);
    return segments.reverse().join('/');
  };
  for (const { path } of attachments) {
    if (!isAssetPath(path)) throw new Error(`Unsafe attachment path: ${path}`);
    const segments = path.split('/');
    let level = top;
    let parent = null;
    segments.forEach((segment, index) => {
      if (isReservedName(segment) || /[. ]$/.test(segment) || segment.length > 255) {
        throw new Error(`Attachment path is not portable: ${path}`);
      }
      const folder = index < segments.length - 1;
      const key = segment.toLowerCase();
      let entry = level.get(key);
      if (entry) {
        if (entry.text !== segment || !entry.folder || !folder) {
          throw new Error(`Attachment paths collide: ${prefixText(entry)} and ${path}`);
        }
      } else {
        entry = { text: segment, folder, parent, children: new Map() };
        level.set(key, entry);
      }
      parent = entry;
      level = entry.children;
    });
  }
}
