// The clean-up after attachments lose their last reference: attachments that no node or link
// lists (and no listed audio names as its transcript) leave the document and the file map, and
// presentation steps that opened them leave the plan.

import { isValidNavigationStep } from '../../shared/validation.js';

/** The ids of every attachment some node or link lists, and the transcripts of those. */
export function referencedAttachmentIds(document) {
  const referenced = new Set();
  for (const item of [...document.nodes, ...document.edges]) {
    for (const id of item.attachmentIds ?? []) referenced.add(id);
  }
  for (const attachment of document.attachments) {
    if (referenced.has(attachment.id) && attachment.transcriptId !== undefined) referenced.add(attachment.transcriptId);
  }
  return referenced;
}

/**
 * Removes, in place, every unreferenced attachment from `document.attachments` and its path from
 * `graphAssets`, then every plan step that no longer opens something that exists. Answers
 * { removed: the removed attachments, planChanged: whether any step was dropped }.
 */
export function pruneAttachments(document, graphAssets) {
  const referenced = referencedAttachmentIds(document);
  const removed = document.attachments.filter((attachment) => !referenced.has(attachment.id));
  if (removed.length > 0) {
    const kept = document.attachments.filter((attachment) => referenced.has(attachment.id));
    document.attachments.splice(0, document.attachments.length, ...kept);
    const keptPaths = new Set(kept.map((attachment) => attachment.path));
    for (const { path } of removed) if (!keptPaths.has(path)) graphAssets.delete(path);
  }
  let planChanged = false;
  const steps = document.navigation?.steps;
  if (Array.isArray(steps)) {
    const valid = steps.filter((step) => isValidNavigationStep(document, step));
    if (valid.length !== steps.length) {
      document.navigation.steps = valid;
      planChanged = true;
    }
  }
  return { removed, planChanged };
}

/** Prunes the open graph of the studio record `app`; a shortened plan has no current step. */
export function pruneOpenGraph(app) {
  const { state } = app.view;
  const result = pruneAttachments(state.graph, app.studio.graphAssets);
  if (result.planChanged) state.navigationIndex = -1;
  return result;
}
