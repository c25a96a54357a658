// The reveal timeline's arithmetic: stepping between stops, playback's advance, positions and
// durations typed into the bar, the reveal snapshot and signature, the bar's texts and ticks,
// and the markers dialog's result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  advancePlayhead,
  clampPosition,
  editedTimeline,
  markerLabelAt,
  nextStop,
  parseDuration,
  parsePosition,
  playButtonText,
  previousStop,
  progressText,
  revealSnapshot,
  ticksHtml,
  timelineDuration,
  timelineSummary,
  withDuration,
} from '../shared/view/timeline-math.js';
import { revealStops } from '../shared/validation.js';
import { markersDialogHtml, markersFromForm } from '../studio/timeline/markers-dialog.js';

const node = (id, revealAt) => ({ id, typeId: 't', label: id, ...(revealAt === undefined ? {} : { revealAt }) });
const edge = (id, sourceId, targetId, revealAt) => ({ id, sourceId, targetId, typeId: 'e', ...(revealAt === undefined ? {} : { revealAt }) });

// Nodes at 0, 40 and 70; the link a-b is revealed with b at 40; b-c's own 50 waits for c at 70.
function storyDocument(timeline = undefined) {
  return {
    nodes: [node('a'), node('b', 40), node('c', 70)],
    edges: [edge('ab', 'a', 'b'), edge('bc', 'b', 'c', 50)],
    ...(timeline ? { timeline } : {}),
  };
}

/** A FormData stand-in over [name, value] pairs. */
function formData(pairs) {
  return {
    get: (name) => pairs.find(([key]) => key === name)?.[1] ?? null,
    getAll: (name) => pairs.filter(([key]) => key === name).map(([, value]) => value),
  };
}

test('next and previous step between stops, counting a stop within 0.001 as reached', () => {
  const stops = [0, 20, 30, 50, 100];
  const cases = [
    // [position, next, previous]
    [0, 20, 0],
    [20, 30, 0],
    [19.9995, 30, 0],
    [20.0005, 30, 0],
    [25, 30, 20],
    [50, 100, 30],
    [99.9995, 100, 50],
    [100, 100, 50],
  ];
  for (const [position, next, previous] of cases) {
    assert.equal(nextStop(stops, position), next, `next from ${position}`);
    assert.equal(previousStop(stops, position), previous, `previous from ${position}`);
  }
  // Without a stop beyond the playhead the ends are the answer.
  assert.equal(nextStop([0, 10], 10), 100);
  assert.equal(previousStop([50, 100], 50), 0);
});

test('playback covers the story in the duration and the first frame after a start stands still', () => {
  assert.equal(advancePlayhead(12, null, 5000, 30), 12);
  // 30 seconds of frames at 60 frames a second take the playhead from 0 to 100.
  let position = 0;
  let last = null;
  let frames = 0;
  for (let time = 1000; position < 100; time += 1000 / 60) {
    position = advancePlayhead(position, last, time, 30);
    last = time;
    frames += 1;
  }
  assert.equal(position, 100);
  assert.ok(Math.abs(frames - 1 - 30 * 60) <= 1, `${frames} frames`);
  assert.equal(advancePlayhead(99, 0, 10_000, 1), 100, 'never beyond 100');
  assert.equal(advancePlayhead(0, 0, 1000, 20), 5);
});

test('positions and durations from fields: numbers in range, nothing else', () => {
  const positions = [['0', 0], ['100', 100], ['33.3', 33.3], ['', null], ['  ', null], ['-0.1', null], ['100.1', null], ['abc', null], ['Infinity', null], [null, null]];
  for (const [text, expected] of positions) assert.equal(parsePosition(text), expected, `position ${text}`);
  const durations = [['1', 1], ['3600', 3600], ['0.5', null], ['3601', null], ['', null], ['NaN', null], ['12.5', 12.5]];
  for (const [text, expected] of durations) assert.equal(parseDuration(text), expected, `duration ${text}`);
  const clamps = [[-5, 0], [150, 100], [42.5, 42.5], [Number.NaN, 0], ['60', 60], [Infinity, 100]];
  for (const [value, expected] of clamps) assert.equal(clampPosition(value), expected, `clamp ${value}`);
});

test('the reveal snapshot names what the view shows; inactive, everything', () => {
  const document = storyDocument();
  const at = (position, active = true, future = false) => revealSnapshot(document, { active, future, position });
  assert.equal(at(0).signature, 'true:false:a:');
  assert.equal(at(40).signature, 'true:false:a,b:ab');
  // b-c's own 50 is passed but c appears at 70.
  assert.equal(at(60).signature, 'true:false:a,b:ab');
  assert.equal(at(70, true, true).signature, 'true:true:a,b,c:ab,bc');
  assert.equal(at(0, false).signature, 'false:false:a,b,c:ab,bc');
  assert.equal(timelineSummary(document, at(40)), '2 / 3 nodes · 1 / 2 links');
  assert.equal(timelineSummary(document, at(0, false)), '3 / 3 nodes · 2 / 2 links');
  assert.deepEqual(revealStops(document), [0, 40, 70, 100]);
});

test('the bar: progress, play button, reached marker and duration', () => {
  assert.equal(progressText(33.333), '33.3%');
  assert.equal(progressText(100), '100%');
  assert.deepEqual(
    [playButtonText(true, 100), playButtonText(false, 100), playButtonText(false, 99.9)],
    ['Pause', 'Replay', 'Play'],
  );
  const markers = [{ label: 'Start', at: 0 }, { label: 'First', at: 40 }, { label: 'Second', at: 40 }, { label: 'Late', at: 80 }];
  const labels = [[0, 'Start'], [39.9, 'Start'], [40, 'First'], [79, 'First'], [100, 'Late']];
  for (const [position, label] of labels) assert.equal(markerLabelAt(markers, position), label, `at ${position}`);
  assert.equal(markerLabelAt([{ label: 'Later', at: 10 }], 5), '');
  assert.equal(timelineDuration({}), 30);
  assert.equal(timelineDuration({ timeline: { duration: 12, markers: [] } }), 12);
});

test('ticks: one seek button per stop, named with every marker there, escaped', () => {
  const markers = [{ label: 'Arrival', at: 20 }, { label: '<b>"Both"</b>', at: 20 }];
  const html = ticksHtml([0, 20, 100], markers);
  assert.equal(html.match(/<button /g).length, 3);
  assert.match(html, /^<button type="button" data-action="timeline-seek" data-at="0" style="left: 0%" aria-label="Jump to 0%" title="0%"><\/button>/);
  assert.ok(html.includes('data-at="20" style="left: 20%" aria-label="Jump to 20%: Arrival, &lt;b&gt;&quot;Both&quot;&lt;/b&gt;" title="20% · Arrival · &lt;b&gt;&quot;Both&quot;&lt;/b&gt;"'));
  assert.ok(!html.includes('<b>'));
});

test('the duration keeps the markers; the markers dialog removes, adds and sorts', () => {
  const markers = [{ label: 'One', at: 10 }, { label: 'Two', at: 60 }, { label: 'Three', at: 30 }];
  assert.deepEqual(withDuration({}, 45), { duration: 45, markers: [] });
  assert.deepEqual(withDuration({ timeline: { duration: 20, markers } }, 45), { duration: 45, markers });

  const document = storyDocument({ duration: 20, markers });
  const saved = markersFromForm(document, formData([['remove-marker', '1'], ['marker-label', '  Middle  '], ['marker-at', '30']]));
  assert.deepEqual(saved, { duration: 20, markers: [{ label: 'One', at: 10 }, { label: 'Three', at: 30 }, { label: 'Middle', at: 30 }] });
  assert.equal(document.timeline.markers.length, 3, 'the document is left to the caller');
  // A blank name adds nothing but still writes the timeline, with the default duration.
  assert.deepEqual(markersFromForm(storyDocument(), formData([['marker-label', '  '], ['marker-at', '5']])), { duration: 30, markers: [] });
  assert.deepEqual(editedTimeline(storyDocument(), { label: 'Only', at: 0 }), { duration: 30, markers: [{ label: 'Only', at: 0 }] });
  for (const at of ['', '101', '-1', 'x']) {
    assert.throws(() => markersFromForm(document, formData([['marker-label', 'New'], ['marker-at', at]])), { message: 'Choose a position from 0 to 100.' });
  }
});

test('the markers dialog lists each marker with a Remove box and presets the playhead', () => {
  const html = markersDialogHtml(storyDocument({ duration: 20, markers: [{ label: 'A & B', at: 12.5 }] }), 33.36);
  assert.ok(html.startsWith('<p class="muted-copy">Named points help you place several nodes or links at the same moment.</p>'));
  assert.ok(html.includes('<div class="timeline-marker-row"><span>A &amp; B · 12.5%</span><label><input type="checkbox" name="remove-marker" value="0"> Remove</label></div>'));
  assert.match(html, /<input name="marker-label" value="" dir="auto" maxlength="80" placeholder="e.g. Arrival">/);
  assert.match(html, /<input name="marker-at" value="33.4" type="number" min="0" max="100" step="0.1" required>/);
});
