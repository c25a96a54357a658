// Moving the reveal timeline's playhead: seeking, playing frame by frame over the document's
// duration, pausing, closing, and the refresh that redraws the sidebar, the highlight and the
// preview only when what the view shows has changed. Offers freezeLayout, pauseTimeline,
// refreshTimeline, seekTimeline, closeTimeline and toggleTimelinePlayback.

import { writeText } from '../../shared/dom.js';
import { advancePlayhead, clampPosition, playButtonText, revealSnapshot, timelineDuration } from '../../shared/view/timeline-math.js';

/** The playback operations over the studio record `app`; `renderTimeline` draws the bar. */
export function createTimelinePlayback(app, renderTimeline, page = globalThis.document) {
  const { view } = app;
  const { state } = view;

  function freezeLayout() {
    clearTimeout(state.graph3dFitTimer);
    state.graph3dFitTimer = 0;
    state.simulation?.stop();
    view.captureLayout();
  }

  function pauseTimeline() {
    state.timelinePlaying = false;
    state.timelineLastFrame = null;
    if (state.timelineFrame) globalThis.cancelAnimationFrame(state.timelineFrame);
    state.timelineFrame = 0;
    const play = page.getElementById('reveal-timeline')?.querySelector('[data-action="timeline-play"]');
    if (play) writeText(play, playButtonText(false, state.timelinePosition));
  }

  function refreshTimeline(force = false) {
    const snapshot = revealSnapshot(state.graph, {
      active: state.timelineActive,
      future: view.showFutureItems(),
      position: state.timelinePosition,
    });
    if (force || snapshot.signature !== state.timelineSignature) {
      state.timelineSignature = snapshot.signature;
      const item = view.selectedItem();
      if (item && !view.itemDisplayed(item)) {
        // Not through setSelection: its hooks would pause playback and seek back to the item.
        state.selection = null;
        app.ops.closeDetails();
        view.closePreviewViewer();
        view.renderPreview();
      }
      app.ops.renderSidebar();
      view.positionPreview();
    }
    renderTimeline(snapshot);
  }

  function seekTimeline(position) {
    if (state.navigationActive) return;
    pauseTimeline();
    const entering = !state.timelineActive;
    if (entering) {
      state.timelineActive = true;
      freezeLayout();
    }
    state.timelinePosition = clampPosition(position);
    refreshTimeline();
    app.ops.renderHeader();
    if (entering) view.fitGraph();
  }

  function closeTimeline() {
    pauseTimeline();
    state.timelineActive = false;
    refreshTimeline(true);
    app.ops.renderHeader();
  }

  function frame(time) {
    if (!state.timelinePlaying) return;
    const duration = timelineDuration(state.graph);
    state.timelinePosition = advancePlayhead(state.timelinePosition, state.timelineLastFrame, time, duration);
    state.timelineLastFrame = time;
    if (state.timelinePosition >= 100) pauseTimeline();
    refreshTimeline();
    if (state.timelinePlaying) state.timelineFrame = globalThis.requestAnimationFrame(frame);
  }

  function toggleTimelinePlayback() {
    if (state.navigationActive) return;
    if (state.timelinePlaying) {
      pauseTimeline();
      refreshTimeline(true);
      return;
    }
    if (!state.timelineActive || state.timelinePosition >= 100) seekTimeline(0);
    freezeLayout();
    if (state.selection) view.setSelection(null, null);
    state.timelinePlaying = true;
    state.timelineLastFrame = null;
    refreshTimeline(true);
    state.timelineFrame = globalThis.requestAnimationFrame(frame);
  }

  return { freezeLayout, pauseTimeline, refreshTimeline, seekTimeline, closeTimeline, toggleTimelinePlayback };
}
