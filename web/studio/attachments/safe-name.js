// New attachment records: the file-system-safe form of a picked file's name, and the record that
// a picked file becomes in the document (its id, its path below assets/, its name and type).

import { newId } from '../../shared/model.js';

const unsafeRun = /[^A-Za-z0-9._-]+/g;
const nameLimit = 100;

/**
 * The picked name made safe for a path: decomposed (NFKD), each run of characters other than
 * ASCII letters, digits, ".", "_" and "-" replaced by one "-", its last 100 code units kept;
 * "file" when nothing is left.
 */
export function safeFileName(name) {
  const safe = String(name ?? '').normalize('NFKD').replace(unsafeRun, '-').slice(-nameLimit);
  return safe === '' ? 'file' : safe;
}

/** A new attachment record for a picked file of `name` and `mime`, with a fresh asset id. */
export function newAttachmentRecord(name, mime) {
  const id = newId('asset');
  return { id, path: `assets/${id}-${safeFileName(name)}`, name, mime, source: '' };
}
