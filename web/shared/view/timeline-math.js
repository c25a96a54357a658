// The reveal timeline's arithmetic, free of the page: the playhead's range and stepping between
// stops, playback's advance per frame, the document's duration and markers, the signature of
// what the view shows and the texts and tick markup of the timeline bar. The studio's timeline
// bar and playback (web/studio/timeline/) are built on these.

import { escapeHtml } from '../dom.js';
import { revealLookup } from '../validation.js';

/** The duration a document without a `timeline` plays for, in seconds. */
export const defaultDuration = 30;

// A stop closer to the playhead than this counts as reached, so stepping never stands still.
const stopTolerance = 0.001;

/** The value as a playhead position: clamped to 0..100; anything that is not a number gives 0. */
export function clampPosition(value) {
  const number = Number(value);
  if (Number.isNaN(number)) return 0;
  return Math.min(100, Math.max(0, number));
}

/** The position rounded to one decimal, as the bar and the editors show it. */
export function roundedPosition(position) {
  return Math.round(position * 10) / 10;
}

/** The playback duration of the document in seconds: its timeline's, else 30. */
export function timelineDuration(document) {
  return document?.timeline?.duration ?? defaultDuration;
}

/** The document's timeline markers, or an empty list. */
export function timelineMarkers(document) {
  const markers = document?.timeline?.markers;
  return Array.isArray(markers) ? markers : [];
}

/** The first stop after the playhead (a stop within 0.001 counts as reached), else 100. */
export function nextStop(stops, position) {
  return stops.find((stop) => stop > position + stopTolerance) ?? 100;
}

/** The last stop before the playhead (a stop within 0.001 counts as reached), else 0. */
export function previousStop(stops, position) {
  return stops.findLast((stop) => stop < position - stopTolerance) ?? 0;
}

/**
 * The playhead after a playback frame at `now` (ms) when the previous one was at `lastFrame`:
 * the whole story takes `duration` seconds; never beyond 100.
 */
export function advancePlayhead(position, lastFrame, now, duration) {
  if (lastFrame === null) return position;
  return Math.min(100, position + (now - lastFrame) / (duration * 10));
}

/**
 * The reveal state of `document` at `position`: the revealed nodes and links (all of them
 * while the timeline is not active) and the signature of what the view shows, made of the
 * active flag, the future-items flag and the revealed ids.
 */
export function revealSnapshot(document, { active, future, position }) {
  const reveal = revealLookup(document);
  const revealed = (item) => !active || reveal(item) <= position;
  const nodes = document.nodes.filter(revealed);
  const edges = document.edges.filter(revealed);
  const ids = (items) => items.map((item) => item.id).join(',');
  return { nodes, edges, signature: `${active}:${future}:${ids(nodes)}:${ids(edges)}` };
}

/** The bar's summary: revealed and total counts of nodes and links. */
export function timelineSummary(document, snapshot) {
  return `${snapshot.nodes.length} / ${document.nodes.length} nodes · ${snapshot.edges.length} / ${document.edges.length} links`;
}

/** The label of the last marker the playhead has reached (the first of equal positions), else ''. */
export function markerLabelAt(markers, position) {
  let found = null;
  for (const marker of markers) {
    if (marker.at <= position && (found === null || marker.at > found.at)) found = marker;
  }
  return found?.label ?? '';
}

/** The labels of the markers at exactly `stop`, in list order. */
export function markerLabelsAt(markers, stop) {
  return markers.filter((marker) => marker.at === stop).map((marker) => marker.label);
}

/** The playhead text of the bar, e.g. "33.3%". */
export function progressText(position) {
  return `${roundedPosition(position)}%`;
}

/** The play button's text: "Pause" while playing, "Replay" at the end, else "Play". */
export function playButtonText(playing, position) {
  if (playing) return 'Pause';
  return position >= 100 ? 'Replay' : 'Play';
}

/** The tick buttons of the bar: one per stop, seeking to it, named with its markers. */
export function ticksHtml(stops, markers) {
  return stops
    .map((stop) => {
      const labels = markerLabelsAt(markers, stop);
      const named = labels.length > 0 ? `: ${labels.join(', ')}` : '';
      const title = `${stop}%${labels.map((label) => ` · ${label}`).join('')}`;
      return `<button type="button" data-action="timeline-seek" data-at="${stop}" style="left: ${stop}%" aria-label="${escapeHtml(`Jump to ${stop}%${named}`)}" title="${escapeHtml(title)}"></button>`;
    })
    .join('');
}

/** A duration typed into the bar as seconds, or null when it is not a number from 1 to 3600. */
export function parseDuration(text) {
  const value = parseNumber(text);
  return value !== null && value >= 1 && value <= 3600 ? value : null;
}

/** A position typed into a form as a number from 0 to 100, or null. */
export function parsePosition(text) {
  const value = parseNumber(text);
  return value !== null && value >= 0 && value <= 100 ? value : null;
}

// A finite number from a field's text; an empty field is no number (Number('') would be 0).
function parseNumber(text) {
  if (text === null || text === undefined || String(text).trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/** The document's timeline with another duration, keeping its markers. */
export function withDuration(document, duration) {
  return { duration, markers: timelineMarkers(document) };
}

/**
 * The timeline after the markers dialog: the markers at `removed` indexes dropped, a marker
 * named `label` (trimmed) at `at` added when the name is not blank, sorted by position (a stable
 * sort keeps equal positions in their order); the duration kept, or 30.
 */
export function editedTimeline(document, { removed = [], label = '', at }) {
  const drop = new Set(removed.map(Number));
  const markers = timelineMarkers(document).filter((_, index) => !drop.has(index));
  const name = String(label).trim();
  if (name !== '') markers.push({ label: name, at });
  markers.sort((a, b) => a.at - b.at);
  return { duration: timelineDuration(document), markers };
}
