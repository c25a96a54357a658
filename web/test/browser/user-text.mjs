// User text with direction controls of its own, for the browser tests of the studio and the viewer
// page: a graph whose labels, type names, file name, description, source, marker and title each
// hold an unterminated right-to-left override (U+202E) or isolate (U+2067, with a Hebrew letter
// after it, as left-to-right words alone keep their order in a right-to-left isolate), and the
// check that a page draws the pieces of a text (the system's words and the user's) in their
// reading order, from left to right, while its text stays exactly the document's.
import assert from 'node:assert/strict';

const override = '\u202E';
const isolate = '\u2067';

/** The graph's user texts by role. */
export const words = {
  title: `Harbour${override} records`,
  person: `Person${override}`,
  knows: `kno${isolate}ws \u05D0`,
  ada: `Ada${override}gnp.exe`,
  bo: `Bo${isolate}ma \u05D1`,
  memo: `memo${override}txt.exe`,
  about: `A note${isolate} kept \u05D2`,
  source: `Ledger${override} 4`,
  arrival: `Arrival${override}`,
};

/** The graph: two nodes (the first appears at 40%), one link, one file on both, a two-step plan. */
export function controlledGraph() {
  return {
    schemaVersion: 1,
    graph: { id: 'graph-direction-controls', title: words.title },
    nodeTypes: [{ id: 'person', label: words.person, color: '#7fb8d8', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: words.knows, color: '#6fa3c8', directed: true }],
    nodes: [
      { id: 'ada', typeId: 'person', label: words.ada, notes: '', properties: {}, attachmentIds: ['memo'], revealAt: 40 },
      { id: 'bo', typeId: 'person', label: words.bo, notes: '', properties: {}, attachmentIds: [] },
    ],
    edges: [{ id: 'e1', sourceId: 'ada', targetId: 'bo', typeId: 'knows', status: '', notes: '', attachmentIds: ['memo'] }],
    attachments: [{ id: 'memo', path: 'assets/memo.txt', name: words.memo, mime: 'text/plain', description: words.about, source: words.source }],
    navigation: { steps: [{ kind: 'graph' }, { kind: 'edge', id: 'e1', attachmentId: 'memo' }] },
    timeline: { duration: 30, markers: [{ label: words.arrival, at: 20 }] },
  };
}

// Runs in the page: the first element of `selector` whose text holds the pieces one after another,
// and for each piece the boxes its range is drawn in.
function drawnPieces([selector, pieces]) {
  const whole = pieces.join('');
  const elements = [...document.querySelectorAll(selector)];
  const element = elements.find((candidate) => candidate.textContent.includes(whole));
  if (!element) return { texts: elements.map((candidate) => candidate.textContent) };
  const texts = [];
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  let length = 0;
  while (walker.nextNode()) {
    texts.push({ node: walker.currentNode, from: length });
    length += walker.currentNode.data.length;
  }
  // The text node and offset of a place in the text: the node the character after it (or, for an
  // end, the one before it) lies in.
  const point = (offset, end) => {
    const { node, from } = texts.find((text) => (end ? text.from < offset && offset <= text.from + text.node.data.length : text.from <= offset && offset < text.from + text.node.data.length));
    return [node, offset - from];
  };
  let at = element.textContent.indexOf(whole);
  return {
    boxes: pieces.map((piece) => {
      const range = document.createRange();
      range.setStart(...point(at, false));
      range.setEnd(...point(at + piece.length, true));
      at += piece.length;
      return [...range.getClientRects()].filter((rect) => rect.width > 0).map(({ top, bottom, left, right }) => ({ top, bottom, left, right }));
    }),
  };
}

// A piece without direction controls is the system's: its words are pieces of their own, so that
// words reversed among themselves are seen.
const controls = /[\u202A-\u202E\u2066-\u2069]/;
const wordsOf = (piece) => (controls.test(piece) ? [piece] : (piece.match(/\s*\S+\s*/g) ?? [piece]));

/**
 * Asserts that an element of `selector` in `tab` reads the pieces one after another, exactly, and
 * draws each piece (each word of the system's pieces) before the next: on a line above, or on the
 * same line to its left.
 */
export async function assertDrawnInOrder(tab, selector, given, what) {
  const pieces = given.flatMap(wordsOf);
  const drawn = await tab.evaluate(drawnPieces, [selector, pieces]);
  assert.ok(drawn.boxes, `${what}: no element of ${selector} reads ${JSON.stringify(pieces.join(''))}, only ${JSON.stringify(drawn.texts)}`);
  for (let at = 1; at < pieces.length; at += 1) {
    const [before, after] = [drawn.boxes[at - 1], drawn.boxes[at]];
    const order = `${what}: ${JSON.stringify(pieces[at - 1])} is drawn before ${JSON.stringify(pieces[at])}: ${JSON.stringify([before, after])}`;
    assert.ok(before.length > 0 && after.length > 0, order);
    assert.ok(Math.min(...after.map((box) => box.top)) >= Math.min(...before.map((box) => box.top)) - 1, order);
    for (const first of before) {
      for (const second of after) {
        const sameLine = first.top < second.bottom && second.top < first.bottom;
        assert.ok(!sameLine || first.right <= second.left + 1, order);
      }
    }
  }
}
