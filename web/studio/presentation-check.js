// The check before the studio enters presentation mode: the open graph must pass validation and
// every attachment must have its file among the open graph's files.

import { mixedText } from '../shared/mixed-text.js';
import { validateGraph } from '../shared/validation.js';

/**
 * The error text that keeps the studio from presenting `document` whose files are `assets`
 * (attachment path -> file record), or null when it may present. It is a mixed text: the
 * validation message and each missing file's name are isolated from the words around them.
 */
export function presentationProblem(document, assets) {
  const [first] = validateGraph(document);
  const attachments = Array.isArray(document?.attachments) ? document.attachments : [];
  const missing = attachments.filter((attachment) => !assets.has(attachment?.path)).map((attachment) => mixedText`missing ${attachment?.name ?? ''}`);
  const parts = first === undefined ? missing : [mixedText`${first}`, ...missing];
  if (parts.length === 0) return null;
  return mixedText`Presentation check failed: ${parts.reduce((joined, part) => mixedText`${joined}; ${part}`)}`;
}
