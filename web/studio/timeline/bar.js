// The timeline bar brought up to date from the engine's state: shown while the timeline is
// active, the scrub and progress, the play button, duration and future-items fields, the tick
// buttons of every stop, the reached marker and the summary. Called on every playback frame, so
// the tick markup and the summary are written only when they change; the rest are plain writes.

import { revealStops } from '../../shared/validation.js';
import {
  markerLabelAt,
  playButtonText,
  progressText,
  revealSnapshot,
  ticksHtml,
  timelineDuration,
  timelineMarkers,
  timelineSummary,
} from '../../shared/view/timeline-math.js';

/** The bar's `renderTimeline` (snapshot) over the studio record `app`. */
export function createTimelineBar(app, page = globalThis.document) {
  const { view } = app;
  const { state } = view;
  const $ = (id) => page.getElementById(id);
  // What was last written into the tick container and the summary, and the 3D drag choice.
  let ticksMarkup = null;
  let ticksDocument = null;
  let summaryText = null;
  let durationWritten = null;
  let dragChoice = { scene: null, drag: null };

  /**
   * Writes the bar; `snapshot` is the reveal snapshot of the current state when the caller has
   * one (playback computes it for its signature anyway).
   */
  function renderTimeline(snapshot = undefined) {
    const document = state.graph;
    const active = state.timelineActive;
    const position = state.timelinePosition;
    const playing = state.timelinePlaying;
    const presenting = state.presentationMode;

    const bar = $('reveal-timeline');
    if (!bar) return;
    bar.hidden = !active;
    page.querySelector('[data-action="timeline-toggle"]')?.setAttribute('aria-expanded', String(active));

    $('timeline-scrub').value = String(position);
    $('timeline-progress').textContent = progressText(position);
    page.querySelector('[data-action="timeline-play"]').textContent = playButtonText(playing, position);

    // A duration being typed stays the user's until they commit it: a redraw in between, such as
    // the header's save status after an autosave, must not put the stored one back under them.
    const duration = $('timeline-duration');
    const storedDuration = String(timelineDuration(document));
    if (page.activeElement !== duration || duration.value === durationWritten) duration.value = storedDuration;
    durationWritten = storedDuration;
    duration.disabled = presenting || playing;
    $('timeline-future').disabled = playing;
    page.querySelector('[data-action="timeline-previous"]').disabled = position <= 0;
    page.querySelector('[data-action="timeline-next"]').disabled = position >= 100;

    const markers = timelineMarkers(document);
    // While playing nothing can edit the document (every editor pauses first), so the ticks
    // last built for it stay right and a large graph's frames skip rebuilding them.
    if (!(playing && ticksDocument === document)) {
      const ticks = ticksHtml(revealStops(document), markers);
      if (ticks !== ticksMarkup) {
        $('timeline-ticks').innerHTML = ticks;
        ticksMarkup = ticks;
      }
      ticksDocument = document;
    }
    $('timeline-marker-label').textContent = markerLabelAt(markers, position);

    const counts = snapshot ?? revealSnapshot(document, { active, future: false, position });
    const summary = timelineSummary(document, counts);
    if (summary !== summaryText) {
      $('timeline-summary').textContent = summary;
      summaryText = summary;
    }

    $('app')?.classList.toggle('timeline-active', active);
    const drag = !active && !presenting;
    const scene = state.graph3d;
    if (scene && (scene !== dragChoice.scene || drag !== dragChoice.drag)) {
      scene.enableNodeDrag?.(drag);
      dragChoice = { scene, drag };
    }
  }

  return { renderTimeline };
}
