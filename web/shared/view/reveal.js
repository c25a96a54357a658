// Which items the reveal timeline shows: an item is revealed once the playhead has reached its
// reveal position, and displayed when revealed or when future items are shown faintly.

import { revealLookup } from '../validation.js';

/** True when not presenting, not playing, and "Show future items faintly" is ticked. */
export function showFutureItems(state, page = globalThis.document) {
  if (state.presentationMode || state.timelinePlaying) return false;
  return page.getElementById('timeline-future')?.checked === true;
}

/**
 * Answers for every item of the current document at once: `revealed(item)` and
 * `displayed(item)`, with the node positions and the future-items choice read a single time.
 */
export function revealTester(state) {
  if (!state.timelineActive) return { revealed: () => true, displayed: () => true };
  const position = revealLookup(state.graph);
  const future = showFutureItems(state);
  const revealed = (item) => position(item) <= state.timelinePosition;
  return { revealed, displayed: (item) => future || revealed(item) };
}
