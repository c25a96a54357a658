// The planning dialog's logic, free of the page: the library of everything a navigation point can
// show (built from the document), the working copy of the plan with its add, remove, move and
// "continue automatically" edits, and the texts the dialog reads out after each of them.

import { mixedText } from '../../shared/mixed-text.js';
import { indexById } from '../../shared/view/lookup.js';
import { planSteps } from '../../shared/view/navigation-steps.js';
import { moveArrayItem } from '../dialogs/sortable.js';

const listOf = (document, key) => (Array.isArray(document?.[key]) ? document[key] : []);

/** The document's plan as a working copy: shallow copies of its steps, empty without a plan. */
export function workingCopy(document) {
  return planSteps(document).map((step) => ({ ...step }));
}

/**
 * The library of step templates, in the order the dialog lists them: the full graph, then every
 * node with its attachments, then every link with its attachments. Answers
 * { entries, nodes, links }: `entries` is the list of templates (a button's `data-planner-pick`
 * is an index into it); each of `nodes` and `links` holds, per item in document order,
 * { item, index, files: [{ attachment, index }] } with the indexes of the item's own entry and of
 * its attachment entries. Attachment ids that name no attachment are skipped.
 */
export function planLibrary(document) {
  const attachments = indexById(listOf(document, 'attachments'));
  const entries = [{ kind: 'graph' }];
  const group = (items, kind) =>
    items.map((item) => {
      const index = entries.length;
      entries.push({ kind, id: item?.id });
      const files = [];
      const ids = Array.isArray(item?.attachmentIds) ? item.attachmentIds : [];
      for (const attachmentId of ids) {
        const attachment = attachments.get(attachmentId);
        if (!attachment) continue;
        files.push({ attachment, index: entries.length });
        entries.push({ kind, id: item.id, attachmentId });
      }
      return { item, index, files };
    });
  const nodes = group(listOf(document, 'nodes'), 'node');
  const links = group(listOf(document, 'edges'), 'edge');
  return { entries, nodes, links };
}

/** Appends a fresh copy of the library entry to the working copy; answers the new count. */
export function addStep(steps, entry) {
  steps.push({ ...entry });
  return steps.length;
}

/** Removes the point at `index`; answers whether one was removed. */
export function removeStep(steps, index) {
  if (!Number.isInteger(index) || index < 0 || index >= steps.length) return false;
  steps.splice(index, 1);
  return true;
}

/** Moves a point from one position to another; out-of-range positions change nothing. */
export function moveStep(steps, from, to) {
  moveArrayItem(steps, from, to);
}

/**
 * Marks the graph point at `index` as continuing automatically (`autoAdvance` true) or removes
 * the key. Only graph points carry it; answers whether the point changed.
 */
export function setAutoAdvance(steps, index, on) {
  const step = steps[index];
  if (step?.kind !== 'graph') return false;
  if (on) step.autoAdvance = true;
  else delete step.autoAdvance;
  return true;
}

/** The counter beside "Navigation points": "1 point", "3 points". */
export function pointCountText(count) {
  return `${count} ${count === 1 ? 'point' : 'points'}`;
}

/** The attachment count of an expander: "1 file", "2 files". */
export function fileCountText(count) {
  return `${count} ${count === 1 ? 'file' : 'files'}`;
}

/** The status line's texts after each edit of the working copy; the one naming a point is a mixed text. */
export const statusText = {
  initial: 'Click Add beside an item to append it to the end of the plan.',
  added: (count, label) => mixedText`Point ${count} added at the end: ${label}.`,
  removed: (position, remaining) => `Point ${position} removed. ${remaining} remaining.`,
  moved: (position) => `Point moved to position ${position}.`,
  auto: (on) => (on ? 'This overview will continue into the next point automatically.' : 'This overview will wait for Next.'),
};
