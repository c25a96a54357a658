// The presentation plan's pure rules, without the page: the steps of a document, the human label
// of a step, where a move from one step to another lands once auto-advancing graph transitions
// are passed through, the footer's status and counter texts, and the markup of its controls.
// A label and the status line are mixed texts (../mixed-text.js): the labels and names of the
// document in them are drawn isolated from the plan's own words.

import { escapeHtml } from '../dom.js';
import { mixedText, plainText } from '../mixed-text.js';
import { skipAutoAdvance } from '../validation.js';
import { documentIndex, findById } from './lookup.js';

/** The plan's steps of a document; an empty list when it has no plan. */
export function planSteps(document) {
  const steps = document?.navigation?.steps;
  return Array.isArray(steps) ? steps : [];
}

/** Finders over the document's lists that search on every call: right for one label at a time. */
function searchingFinders(document) {
  return {
    node: (id) => findById(document?.nodes, id),
    edge: (id) => findById(document?.edges, id),
    edgeType: (id) => findById(document?.edgeTypes, id),
    attachment: (id) => findById(document?.attachments, id),
  };
}

function linkLabel(find, id) {
  const edge = find.edge(id);
  if (!edge) return mixedText`Missing link`;
  const end = (nodeId) => find.node(nodeId)?.label ?? mixedText`Missing node`;
  const type = find.edgeType(edge.typeId)?.label ?? mixedText`Relationship`;
  // The dashes are written as escapes: see `wideCharacters` in scripts/build-page.mjs.
  return mixedText`Link · ${end(edge.sourceId)} \u2014 ${type} \u2014 ${end(edge.targetId)}`;
}

function labelOf(find, step) {
  if (step?.kind === 'node' || step?.kind === 'edge') {
    const item = step.kind === 'node' ? mixedText`Node · ${find.node(step.id)?.label ?? mixedText`Missing node`}` : linkLabel(find, step.id);
    if (step.attachmentId === undefined) return item;
    return mixedText`${find.attachment(step.attachmentId)?.name ?? mixedText`Missing attachment`} · ${item}`;
  }
  return step?.autoAdvance === true ? mixedText`Graph transition` : mixedText`Full graph view`;
}

/**
 * The human label of a plan step in `document` as a mixed text: what it shows, and the file it
 * opens first.
 */
export function stepLabelText(document, step) {
  return labelOf(searchingFinders(document), step);
}

/** The human label of a plan step in `document` as plain text (see `stepLabelText`). */
export function stepLabel(document, step) {
  return plainText(stepLabelText(document, step));
}

/**
 * `stepLabelText` for many steps of a document that does not change meanwhile: the document's
 * lists are indexed once, so labelling thousands of steps costs one pass over them.
 */
export function createStepLabelText(document) {
  const find = documentIndex(document);
  return (step) => labelOf(find, step);
}

/** `createStepLabelText` with plain labels. */
export function createStepLabel(document) {
  const label = createStepLabelText(document);
  return (step) => plainText(label(step));
}

/** True when no step is current at `index` (before the start, or out of range) or it shows the whole graph. */
export function showsFullGraph(steps, index) {
  if (!Number.isInteger(index) || index < 0 || index >= steps.length) return true;
  return steps[index]?.kind === 'graph';
}

/**
 * The index a request for step `requested` lands on, coming from step `current`: graph
 * transitions are passed in the direction of travel (backward when the request lies before the
 * current step) while a step lies beyond them.
 */
export function landingIndex(steps, requested, current) {
  return skipAutoAdvance(steps, requested, requested < current ? -1 : 1);
}

/** The footer's status line for step `index` of the plan of `document`, as a mixed text. */
export function navigationStatusText(document, index) {
  const steps = planSteps(document);
  const count = steps.length;
  if (count === 0) return mixedText`Add steps to choose what opens next.`;
  if (index < 0) return count === 1 ? mixedText`1 step · Ready to start` : mixedText`${count} steps · Ready to start`;
  return mixedText`${index + 1} of ${count} · ${stepLabelText(document, steps[index])}`;
}

/** The footer's status line as plain text (see `navigationStatusText`). */
export function navigationStatus(document, index) {
  return plainText(navigationStatusText(document, index));
}

/** The counter between the footer's buttons: the step's number, " / " and the count. */
export function stepCounter(index, count) {
  return `${index + 1} / ${count}`;
}

/** Which footer buttons are disabled at step `index` of `count`, and the next button's label. */
export function controlStates(index, count) {
  return {
    restart: index < 0,
    previous: index <= 0,
    next: index >= count - 1,
    nextLabel: index < 0 ? 'Start plan' : 'Next step',
  };
}

const icons = {
  'navigation-restart': 'M3 10a9 9 0 1 1 2.6 8.4M3 4v6h6',
  'navigation-previous': 'M5 4v16M19 4 7 12l12 8Z',
  'navigation-next': 'M19 4v16M5 4l12 8-12 8Z',
};

function controlButton(action, className, label, disabled) {
  const text = escapeHtml(label);
  return (
    `<button class="${className}" type="button" data-action="${action}" aria-label="${text}" title="${text}"${disabled ? ' disabled' : ''}>` +
    '<svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2" ' +
    'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">' +
    `<path d="${icons[action]}"/></svg></button>`
  );
}

/** The markup of the footer's controls: Restart, Previous, the step counter and Next. */
export function controlsMarkup(index, count) {
  const disabled = controlStates(index, count);
  return (
    controlButton('navigation-restart', 'button', 'Restart plan', disabled.restart) +
    controlButton('navigation-previous', 'button', 'Previous step', disabled.previous) +
    `<span id="navigation-step" class="navigation-step-count" aria-hidden="true">${escapeHtml(stepCounter(index, count))}</span>` +
    controlButton('navigation-next', 'button button-primary', 'Next step', disabled.next)
  );
}
