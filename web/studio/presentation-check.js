// The check before the studio enters presentation mode: the open graph must pass validation and
// every attachment must have its file among the open graph's files.

import { validateGraph } from '../shared/validation.js';

/**
 * The error text that keeps the studio from presenting `document` whose files are `assets`
 * (attachment path -> file record), or null when it may present.
 */
export function presentationProblem(document, assets) {
  const [first] = validateGraph(document);
  const attachments = Array.isArray(document?.attachments) ? document.attachments : [];
  const missing = attachments.filter((attachment) => !assets.has(attachment?.path)).map((attachment) => `missing ${attachment?.name ?? ''}`);
  const parts = first === undefined ? missing : [first, ...missing];
  return parts.length === 0 ? null : `Presentation check failed: ${parts.join('; ')}`;
}
