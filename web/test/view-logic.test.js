// The view engine's pure pieces: label lines, the 2D camera arithmetic, the attachment kind,
// filter and search matching, the reveal-timeline tests, the state record and the Tab key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { labelLines } from '../shared/view/labels.js';
import { arrowHeadPath, fitViewport, visibleArea, wheelScale, zoomAbout } from '../shared/view/viewport.js';
import { attachmentKind } from '../shared/view/attachment-kind.js';
import { matchesEntityFilters, matchesLinkFilters, matchingNodeIds } from '../shared/view/filters.js';
import { revealTester } from '../shared/view/reveal.js';
import { createViewState } from '../shared/view/state.js';
import { operationOrder } from '../shared/view/create-view.js';
import { isTabKey } from '../shared/view/keys.js';

test('the Tab key is known by its key, its code or its key code, as each engine reports it', () => {
  const cases = [
    [{ key: 'Tab', code: 'Tab', keyCode: 9 }, true, 'Tab or Shift+Tab in Chromium'],
    [{ key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, true, 'Shift+Tab in WebKitGTK (ISO_Left_Tab)'],
    [{ key: 'Unidentified', code: '', keyCode: 9 }, true, 'only the key code'],
    [{ key: 'Tab', code: '', keyCode: 0 }, true, 'only the key'],
    [{ key: 'Unidentified', code: 'KeyQ', keyCode: 0 }, false, 'another unidentified key'],
    [{ key: 'Enter', code: 'Enter', keyCode: 13 }, false, 'Enter'],
    [{ key: 't', code: 'KeyT', keyCode: 84 }, false, 'a letter'],
  ];
  for (const [event, expected, name] of cases) assert.equal(isTabKey(event), expected, name);
});

test('labels wrap at blanks into at most three lines and long lines are cut', () => {
  const cases = [
    ['Exactly twenty-one ch', ['Exactly twenty-one ch']],
    ['Alpha Beta Gamma Delta Epsilon Zeta', ['Alpha Beta Gamma', 'Delta Epsilon Zeta']],
    ['Averyveryverylonglabelwithoutanyblanks', ['Averyveryverylonglabelwi…']],
    ['Twentytwocharacterswd', ['Twentytwocharacterswd']],
    ['one two three four five six seven eight nine ten eleven twelve', ['one two three four', 'five six seven eight', 'nine ten eleven twelve']],
    ['a b c d e f g h i j k l m n o p q r s t u v w x y z aa bb cc dd ee ff gg', ['a b c d e f g h i j k', 'l m n o p q r s t u v', 'w x y z aa bb cc dd ee f…']],
    ['', ['']],
  ];
  for (const [label, lines] of cases) assert.deepEqual(labelLines(label), lines, label);
});

test('label lengths and cuts count whole characters, so none is split', () => {
  const astral = '\u{20BB7}';
  const cases = [
    // Twenty-six characters, one outside the basic plane: not cut at all.
    ['中华人民共和国国家文物局考古研究所第一分室主任𠮷野家', ['中华人民共和国国家文物局考古研究所第一分室主任𠮷野家']],
    // A character outside the basic plane where the cut falls stays whole, before the "…".
    [`${'中'.repeat(23)}${astral}野家人`, [`${'中'.repeat(23)}${astral}…`]],
    // Twenty-one characters of which some lie outside the basic plane are one line, not cut.
    [astral.repeat(21), [astral.repeat(21)]],
    [`${astral.repeat(19)} b`, [`${astral.repeat(19)} b`]],
    [`${astral.repeat(27)}`, [`${astral.repeat(24)}…`]],
    // Combining marks are characters of their own, as before.
    ['Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301', ['Cafe\u0301 Cafe\u0301 Cafe\u0301', 'Cafe\u0301 Cafe\u0301']],
    ['e\u0301'.repeat(14), ['e\u0301'.repeat(12) + '…']],
    // Right-to-left and Latin labels wrap and cut as before.
    ['منظمة الأمم المتحدة للتربية والعلم والثقافة (يونسكو)', ['منظمة الأمم المتحدة', 'للتربية والعلم', 'والثقافة (يونسكو)']],
    ['Averyveryverylonglabelwithoutanyblanks', ['Averyveryverylonglabelwi…']],
  ];
  for (const [label, lines] of cases) {
    const drawn = labelLines(label);
    assert.deepEqual(drawn, lines, label);
    for (const line of drawn) assert.ok(line.isWellFormed(), `${label}: ${JSON.stringify(line)} holds a lone surrogate`);
  }
});

test('fitting centres the bounding box within the scale bounds', () => {
  assert.deepEqual(fitViewport([], 800, 600), { x: 400, y: 300, k: 1 });
  // One node: the box is the minimum 180 x 150, so k = min(1.32, 660 / 180, 480 / 150) = 1.32.
  assert.deepEqual(fitViewport([{ x: 10, y: 20 }], 800, 600), { x: 400 - 10 * 1.32, y: 300 - 20 * 1.32, k: 1.32 });
  const small = fitViewport([{ x: 0, y: 0 }], 200, 150);
  assert.equal(small.k, 0.36);
  const wide = fitViewport([{ x: -1000, y: 0 }, { x: 1000, y: 100 }], 1140, 620);
  assert.equal(wide.k, 0.5);
  assert.deepEqual([wide.x, wide.y], [570, 310 - 50 * 0.5]);
  // A box that 0.36 would push past the edges is fitted below it where the zoom's minimum allows;
  // one too large even for that stays at 0.36.
  assert.equal(fitViewport([{ x: 0, y: 0 }, { x: 0, y: 900 }], 628, 369).k, (369 - 120) / 900);
  assert.equal(fitViewport([{ x: 0, y: 0 }, { x: 0, y: 1300 }], 628, 369).k, 0.25);
  assert.equal(fitViewport([{ x: 0, y: 0 }, { x: 0, y: 4000 }], 628, 369).k, 0.36);
  // A box that 0.36 keeps inside the edges, with only part of the margins, stays at 0.36.
  assert.equal(fitViewport([{ x: 0, y: 0 }, { x: 0, y: 800 }], 628, 369).k, 0.36);
  // The area's corner moves the picture with it.
  const moved = fitViewport([{ x: 10, y: 20 }], 800, 600, { left: 30, top: 40 });
  assert.deepEqual(moved, { x: 30 + 400 - 10 * 1.32, y: 40 + 300 - 20 * 1.32, k: 1.32 });
});

test('only the part of the host inside the window is fitted into', () => {
  const cases = [
    [{ left: 300, top: 180, width: 628, height: 399 }, 922, 550, { left: 0, top: 0, width: 622, height: 370 }],
    [{ left: 300, top: 180, width: 600, height: 300 }, 922, 550, { left: 0, top: 0, width: 600, height: 300 }],
    [{ left: -20, top: -30, width: 600, height: 300 }, 922, 550, { left: 20, top: 30, width: 580, height: 270 }],
    [{ left: 300, top: 600, width: 600, height: 300 }, 922, 550, { left: 0, top: 0, width: 600, height: 0 }],
  ];
  for (const [box, width, height, expected] of cases) assert.deepEqual(visibleArea(box, width, height), expected);
});

test('zooming keeps the point under the centre and stays within 0.25..3.5', () => {
  const viewport = { x: 100, y: 50, k: 1 };
  const zoomed = zoomAbout(viewport, { x: 300, y: 200 }, 2);
  // The world point under (300, 200) was (200, 150) and still is.
  assert.deepEqual([(300 - zoomed.x) / zoomed.k, (200 - zoomed.y) / zoomed.k], [200, 150]);
  assert.deepEqual(zoomAbout({ x: 7, y: 9, k: 3.5 }, { x: 300, y: 200 }, wheelScale(3.5, -1)), { x: 7, y: 9, k: 3.5 });
  assert.equal(zoomAbout(viewport, { x: 0, y: 0 }, 0.01).k, 0.25);
  assert.equal(wheelScale(1, 0), 0.9);
  assert.ok(Math.abs(wheelScale(wheelScale(1, -3), 3) - 0.99) < 1e-12);
});

test('the arrow head stops short of the target by its gap and is 10 long and 8 wide', () => {
  assert.equal(arrowHeadPath(0, 0, 100, 0, 23), 'M 77 0 L 67 4 L 67 -4 Z');
  // Ends on one point: no direction, so the head collapses onto the target instead of failing.
  assert.equal(arrowHeadPath(5, 5, 5, 5, 6), 'M 5 5 L 5 5 L 5 5 Z');
});

test('attachment kinds follow the exact MIME types', () => {
  const cases = [
    ['image/png', 'image'], ['image/bmp', 'image'], ['image/svg+xml', 'document'], ['IMAGE/PNG', 'document'],
    ['video/mp4', 'video'], ['audio/mpeg', 'audio'], ['application/pdf', 'pdf'],
    ['application/pdf; charset=binary', 'document'], [undefined, 'document'], ['', 'document'], [42, 'document'],
  ];
  for (const [mime, kind] of cases) assert.equal(attachmentKind(mime), kind, String(mime));
});

function filterState(overrides = {}) {
  const graph = {
    nodes: [
      { id: 'a', typeId: 'person', label: 'Ada Marrow a', notes: 'b harbour', properties: { role: 'Keeper', since: '1880' } },
      { id: 'b', typeId: 'event', label: 'Fire', notes: '', properties: {} },
      { id: 'c', typeId: 'person', label: 'Clerk', notes: 'Person type name is not searched', properties: {} },
    ],
    edges: [
      { id: 'ab', sourceId: 'a', targetId: 'b', typeId: 'saw' },
      { id: 'ac', sourceId: 'a', targetId: 'c', typeId: 'knew' },
    ],
  };
  return { graph, typeFilter: 'all', linkTypeFilter: 'all', search: '', ...overrides };
}

test('search looks in label, notes and property values joined by blanks', () => {
  const cases = [
    ['', ['a', 'b', 'c']],
    ['a b', ['a']], // the label ends in "a" and the notes begin with "b"
    ['keeper 1880', ['a']],
    ['role', []], // property keys are not searched
    ['event', []], // nor type names
    ['fire', ['b']],
  ];
  for (const [search, ids] of cases) assert.deepEqual([...matchingNodeIds(filterState({ search }))], ids, search);
  assert.equal(matchesEntityFilters(filterState({ typeFilter: 'event' }), filterState().graph.nodes[0]), false);
});

test('a link passes only when its type passes and both of its ends match', () => {
  const state = filterState({ typeFilter: 'person' });
  const matching = matchingNodeIds(state);
  const [ab, ac] = state.graph.edges;
  assert.equal(matchesLinkFilters(state, ab, matching), false); // "b" fails the type filter
  assert.equal(matchesLinkFilters(state, ac, matching), true);
  assert.equal(matchesLinkFilters({ ...state, linkTypeFilter: 'saw' }, ac, matching), false);
});

test('the reveal timeline reveals items up to the playhead; links wait for their ends', () => {
  const graph = {
    nodes: [{ id: 'a', revealAt: 10 }, { id: 'b', revealAt: 60 }, { id: 'c' }],
    edges: [{ id: 'ab', sourceId: 'a', targetId: 'b', revealAt: 5 }],
  };
  const inactive = revealTester({ graph, timelineActive: false, timelinePosition: 0 });
  assert.equal(inactive.revealed(graph.nodes[1]), true);
  const at = (timelinePosition) =>
    revealTester({ graph, timelineActive: true, timelinePosition, presentationMode: true, timelinePlaying: false });
  assert.deepEqual(
    [...graph.nodes, ...graph.edges].map((item) => at(10).revealed(item)),
    [true, false, true, false],
  );
  assert.equal(at(60).revealed(graph.edges[0]), true);
  assert.equal(at(10).displayed(graph.nodes[1]), false);
});

test('the state has its 36 keys in order, live, and runs the assignment effects', () => {
  const seen = [];
  const state = createViewState({ nodes: [] }, { selection: (value) => seen.push(value) });
  const keys = Object.keys(state);
  assert.equal(keys.length, 36);
  assert.deepEqual([keys[0], keys[12], keys[35]], ['graph', 'draw2DPositions', 'timelineSignature']);
  state.selection = { kind: 'node', id: 'a' };
  assert.deepEqual(seen, [{ kind: 'node', id: 'a' }]);
  assert.throws(() => {
    state.unknownKey = 1;
  });
  assert.equal(operationOrder.length, 58);
  assert.equal(new Set(operationOrder).size, 58);
});
