// The "REVEAL TIMELINE" section of the node and link editors: where in the story an item
// appears. `revealFieldsHtml` builds it, `bindRevealFields` keeps its output, explanation and
// buttons live, `checkRevealFields` and `applyRevealFields` read it back on save. Nothing here
// runs at import, so node tests reach the markup and the store.

import { escapeHtml } from '../../shared/dom.js';
import { revealStops } from '../../shared/validation.js';
import { markerLabelsAt, parsePosition, roundedPosition, timelineMarkers } from '../../shared/view/timeline-math.js';
import { findById } from '../../shared/view/lookup.js';

const badPosition = 'Choose a reveal position from 0 to 100.';

/** The snap choices: one option per stop of `document`, named with the markers there. */
function snapOptionsHtml(document) {
  const markers = timelineMarkers(document);
  return revealStops(document)
    .map((stop) => {
      const names = markerLabelsAt(markers, stop).map((label) => ` · ${label}`).join('');
      return `<option value="${stop}">${escapeHtml(`${stop}%${names}`)}</option>`;
    })
    .join('');
}

/**
 * The reveal section for `item` (undefined for a new one) of `document`, a link when `isLink`,
 * with the playhead at `playhead`.
 */
export function revealFieldsHtml(document, item, isLink, playhead) {
  const value = item?.revealAt ?? 0;
  const current = roundedPosition(playhead);
  const endpoints = isLink
    ? '<button class="text-button" type="button" data-reveal-endpoints hidden>Bring both endpoints in by this point</button><input type="hidden" name="reveal-endpoints" value="">'
    : '';
  return `<section class="reveal-fields"><h3>REVEAL TIMELINE</h3>
<label class="field reveal-at"><span>Appears at <output data-reveal-output>${escapeHtml(`${value}%`)}</output></span><input type="range" name="revealAt" aria-label="Appears at (%)" min="0" max="100" step="0.1" value="${escapeHtml(value)}"></label>
<div class="reveal-ends"><span>Beginning</span><span>End</span></div>
<div class="reveal-buttons"><button class="button" type="button" data-reveal-current>${escapeHtml(`Set to current playhead (${current}%)`)}</button><button class="text-button" type="button" data-reveal-reset>${isLink ? 'With endpoints' : 'From beginning'}</button></div>
<label class="field"><span>Snap to a reveal or marker</span><select data-reveal-snap><option value="">Choose a point…</option>${snapOptionsHtml(document)}</select></label>
<p class="reveal-dependency" data-reveal-dependency role="status"></p>${endpoints}
</section>`;
}

/**
 * What the section says about timing: for a node, when it shows; for a link at `position`
 * whose later endpoint appears at `endpoint`, whether it waits for its endpoints or, with
 * `bringEndpoints`, moves them in.
 */
export function revealExplanation(isLink, position, endpoint, bringEndpoints) {
  if (!isLink) return 'Stays visible from this point through the end. Timing saves with this form.';
  if (bringEndpoints) return `On save, later endpoints move to ${position}%. This link appears at ${position}%.`;
  if (endpoint > position) return `Waiting for endpoints: this link appears at ${endpoint}%, when both nodes are visible.`;
  return `This link appears at ${position}%. Both endpoints are visible by then.`;
}

/**
 * Wires the reveal section of an editor `form` over `document` (a link's when `isLink`);
 * `playhead` answers the timeline's position for "Set to current playhead".
 */
export function bindRevealFields(form, { document, isLink, playhead }) {
  const section = form.querySelector('.reveal-fields');
  if (!section) return;
  const field = section.querySelector('[name="revealAt"]');
  const output = section.querySelector('[data-reveal-output]');
  const explanation = section.querySelector('[data-reveal-dependency]');
  const snap = section.querySelector('[data-reveal-snap]');
  const bring = section.querySelector('[name="reveal-endpoints"]');
  const bringButton = section.querySelector('[data-reveal-endpoints]');
  const endpointValue = (name) => findById(document.nodes, form.querySelector(`[name="${name}"]`)?.value)?.revealAt ?? 0;

  function update() {
    const position = Number(field.value);
    output.textContent = `${field.value}%`;
    const endpoint = isLink ? Math.max(endpointValue('sourceId'), endpointValue('targetId')) : 0;
    const bringing = bring?.value === 'yes';
    explanation.textContent = revealExplanation(isLink, position, endpoint, bringing);
    if (bringButton) bringButton.hidden = !(endpoint > position) || bringing;
  }
  const setTo = (value) => {
    field.value = String(value);
    update();
  };

  field.addEventListener('input', update);
  section.querySelector('[data-reveal-current]').addEventListener('click', () => setTo(roundedPosition(playhead())));
  section.querySelector('[data-reveal-reset]').addEventListener('click', () => {
    if (bring) bring.value = '';
    setTo(0);
  });
  snap.addEventListener('change', () => {
    if (snap.value === '') return;
    const stop = snap.value;
    snap.value = '';
    setTo(stop);
  });
  bringButton?.addEventListener('click', () => {
    bring.value = 'yes';
    update();
  });
  for (const name of ['sourceId', 'targetId']) {
    form.querySelector(`[name="${name}"]`)?.addEventListener('change', () => {
      if (bring) bring.value = '';
      update();
    });
  }
  update();
}

/**
 * The reveal position the form `data` asks for, or null when the form has no reveal section;
 * throws the form's message when it is not a number from 0 to 100.
 */
export function checkRevealFields(data) {
  const text = data.get('revealAt');
  if (text === null) return null;
  const position = parsePosition(text);
  if (position === null) throw new Error(badPosition);
  return position;
}

/**
 * Stores the reveal position of the form `data` on `item` of `document`: 0 removes
 * `revealAt`. When the form asks to bring the endpoints in, each endpoint node that appears
 * later gets the same position. Throws before writing anything when the position is bad.
 */
export function applyRevealFields(document, item, data) {
  const position = checkRevealFields(data);
  if (position === null) return;
  if (position === 0) delete item.revealAt;
  else item.revealAt = position;
  if (data.get('reveal-endpoints') !== 'yes' || !Object.hasOwn(item, 'sourceId')) return;
  for (const id of new Set([item.sourceId, item.targetId])) {
    const node = findById(document.nodes, id);
    if (node && (node.revealAt ?? 0) > position) node.revealAt = position;
  }
}
