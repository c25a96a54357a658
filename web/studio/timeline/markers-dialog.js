// "Timeline markers": the dialog that names points of the reveal timeline. Existing markers can
// be removed and one new marker added per save; the markers are written sorted by position.

import { escapeHtml, isolatedHtml } from '../../shared/dom.js';
import { editedTimeline, parsePosition, roundedPosition, timelineMarkers } from '../../shared/view/timeline-math.js';
import { inputFieldHtml, openEditor } from '../editor-form.js';

/** The dialog's body for `document` with the playhead at `playhead`. */
export function markersDialogHtml(document, playhead) {
  const rows = timelineMarkers(document)
    .map(
      (marker, index) =>
        `<div class="timeline-marker-row"><span>${isolatedHtml(marker.label)} · ${escapeHtml(marker.at)}%</span><label><input type="checkbox" name="remove-marker" value="${index}"> Remove</label></div>`,
    )
    .join('');
  return `<p class="muted-copy">Named points help you place several nodes or links at the same moment.</p>${rows}${inputFieldHtml(
    'marker-label',
    'New marker name',
    '',
    'maxlength="80" placeholder="e.g. Arrival"',
  )}${inputFieldHtml('marker-at', 'Position (%)', String(roundedPosition(playhead)), 'type="number" min="0" max="100" step="0.1" required')}`;
}

/**
 * The timeline that the dialog's form `data` asks for over `document`; throws the dialog's
 * message when the position is not a number from 0 to 100.
 */
export function markersFromForm(document, data) {
  const at = parsePosition(data.get('marker-at'));
  if (at === null) throw new Error('Choose a position from 0 to 100.');
  return editedTimeline(document, {
    removed: data.getAll('remove-marker'),
    label: String(data.get('marker-label') ?? ''),
    at,
  });
}

/** Opens the markers dialog over the studio record `app`. */
export function openTimelineMarkers(app) {
  const { state } = app.view;
  openEditor(app, {
    title: 'Timeline markers',
    kicker: 'REVEAL TIMELINE',
    body: markersDialogHtml(state.graph, state.timelinePosition),
    fullRender: false,
    submit(data) {
      state.graph.timeline = markersFromForm(state.graph, data);
      app.ops.markChanged();
    },
  });
}
