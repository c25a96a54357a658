// The reveal timeline's part of the studio: its operations on `app.ops` (freezeLayout,
// pauseTimeline, renderTimeline, refreshTimeline, seekTimeline, closeTimeline,
// toggleTimelinePlayback, openTimelineMarkers and the editors' revealFieldsHtml,
// bindRevealFields, checkRevealFields, applyRevealFields), the bar's actions and the listeners
// of its scrub, future-items box and duration field.

import { previousStop, nextStop, parseDuration, timelineDuration, withDuration } from '../../shared/view/timeline-math.js';
import { revealStops } from '../../shared/validation.js';
import { createTimelineBar } from './bar.js';
import { openTimelineMarkers } from './markers-dialog.js';
import { createTimelinePlayback } from './playback.js';
import { applyRevealFields, bindRevealFields, checkRevealFields, revealFieldsHtml } from './reveal-fields.js';

/** Adds the timeline's operations to `app.ops`, registers its actions and binds its fields. */
export function installTimeline(app, page = globalThis.document) {
  const { view } = app;
  const { state } = view;
  const { renderTimeline } = createTimelineBar(app, page);
  const playback = createTimelinePlayback(app, renderTimeline, page);
  Object.assign(app.ops, playback, {
    renderTimeline: () => renderTimeline(),
    openTimelineMarkers: () => openTimelineMarkers(app),
    revealFieldsHtml: (item, isLink) => revealFieldsHtml(state.graph, item, isLink, state.timelinePosition),
    bindRevealFields: (form, isLink) =>
      bindRevealFields(form, { document: state.graph, isLink, playhead: () => state.timelinePosition }),
    checkRevealFields,
    applyRevealFields: (item, data) => applyRevealFields(state.graph, item, data),
  });
  const { ops } = app;

  const stops = () => revealStops(state.graph);
  // The bar's buttons work while presenting; only the markers dialog does not open then.
  app.appActions.register(
    {
      'timeline-toggle': () => (state.timelineActive ? ops.closeTimeline() : ops.seekTimeline(state.timelinePosition)),
      'timeline-close': () => ops.closeTimeline(),
      'timeline-play': () => ops.toggleTimelinePlayback(),
      'timeline-start': () => ops.seekTimeline(0),
      'timeline-seek': (button) => ops.seekTimeline(Number(button.getAttribute('data-at'))),
      'timeline-next': () => ops.seekTimeline(nextStop(stops(), state.timelinePosition)),
      'timeline-previous': () => ops.seekTimeline(previousStop(stops(), state.timelinePosition)),
    },
    { whilePresenting: true },
  );
  app.appActions.register({ 'timeline-markers': () => ops.openTimelineMarkers() });

  page.getElementById('timeline-scrub')?.addEventListener('input', (event) => ops.seekTimeline(Number(event.target.value)));
  page.getElementById('timeline-future')?.addEventListener('change', () => ops.refreshTimeline(true));
  page.getElementById('timeline-duration')?.addEventListener('change', (event) => {
    if (state.presentationMode || state.timelinePlaying) return;
    const duration = parseDuration(event.target.value);
    if (duration === null) {
      view.notify('Choose a duration from 1 to 3600 seconds.', true);
      event.target.value = String(timelineDuration(state.graph));
      renderTimeline();
      return;
    }
    state.graph.timeline = withDuration(state.graph, duration);
    ops.markChanged();
    renderTimeline();
  });
}
