// The timeline bar brought up to date from the engine's state: shown while the timeline is
// active, the scrub and progress, the play button, duration and future-items fields, the tick
// buttons of every stop, the reached marker and the summary. Called on every playback frame and
// every header redraw, so nothing is written that already shows its value.

import { writeAttribute, writeProperty, writeText } from '../../shared/dom.js';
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
  // The bar's buttons are found inside the bar, and the toggle below the canvas once: a search
  // of the whole page would walk every element of a large graph's drawing on every redraw.
  let foundToggle = null;
  const timelineToggle = () => (foundToggle ??= page.querySelector('[data-action="timeline-toggle"]'));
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
    writeProperty(bar, 'hidden', !active);
    const button = (action) => bar.querySelector(`[data-action="${action}"]`);
    const toggle = timelineToggle();
    if (toggle) writeAttribute(toggle, 'aria-expanded', String(active));

    writeProperty($('timeline-scrub'), 'value', String(position));
    writeText($('timeline-progress'), progressText(position));
    writeText(button('timeline-play'), playButtonText(playing, position));

    // A duration being typed stays the user's until they commit it: a redraw in between, such as
    // the header's save status after an autosave, must not put the stored one back under them.
    const duration = $('timeline-duration');
    const storedDuration = String(timelineDuration(document));
    if (page.activeElement !== duration || duration.value === durationWritten) writeProperty(duration, 'value', storedDuration);
    durationWritten = storedDuration;
    writeProperty(duration, 'disabled', presenting || playing);
    writeProperty($('timeline-future'), 'disabled', playing);
    writeProperty(button('timeline-previous'), 'disabled', position <= 0);
    writeProperty(button('timeline-next'), 'disabled', position >= 100);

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
    writeText($('timeline-marker-label'), markerLabelAt(markers, position));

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
