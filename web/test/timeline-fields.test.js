// The editors' reveal section: its markup, its explanation of a link's timing and the store on
// save, with its removal of 0, its bringing in of endpoints and its refusal of bad positions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyRevealFields, checkRevealFields, revealExplanation, revealFieldsHtml } from '../studio/timeline/reveal-fields.js';

function storyDocument() {
  return {
    nodes: [
      { id: 'a', label: 'A', revealAt: 40 },
      { id: 'b', label: 'B', revealAt: 70 },
      { id: 'c', label: 'C' },
    ],
    edges: [{ id: 'ab', sourceId: 'a', targetId: 'b', revealAt: 50 }],
    timeline: { duration: 30, markers: [{ label: 'Arrival', at: 40 }, { label: 'Late <x>', at: 40 }, { label: 'Solo', at: 55 }] },
  };
}

/** A FormData stand-in over a record of field values. */
const formData = (values) => ({ get: (name) => (Object.hasOwn(values, name) ? values[name] : null) });

test('the reveal section of a node and of a link', () => {
  const document = storyDocument();
  const nodeHtml = revealFieldsHtml(document, document.nodes[0], false, 33.36);
  assert.ok(nodeHtml.startsWith('<section class="reveal-fields"><h3>REVEAL TIMELINE</h3>'));
  assert.ok(nodeHtml.includes('Appears at <output data-reveal-output>40%</output>'));
  assert.ok(nodeHtml.includes('<input type="range" name="revealAt" aria-label="Appears at (%)" min="0" max="100" step="0.1" value="40">'));
  assert.ok(nodeHtml.includes('<span>Beginning</span><span>End</span>'));
  assert.ok(nodeHtml.includes('data-reveal-current>Set to current playhead (33.4%)</button>'));
  assert.ok(nodeHtml.includes('data-reveal-reset>From beginning</button>'));
  // Stops 0, 40 (two markers), 50 is not a stop of its own (the link waits until 70), 55, 70, 100.
  const options = [...nodeHtml.matchAll(/<option value="([^"]*)">([^<]*)<\/option>/g)].map((match) => [match[1], match[2]]);
  assert.deepEqual(options, [
    ['', 'Choose a point…'],
    ['0', '0%'],
    ['40', '40% · Arrival · Late &lt;x&gt;'],
    ['55', '55% · Solo'],
    ['70', '70%'],
    ['100', '100%'],
  ]);
  assert.ok(nodeHtml.includes('data-reveal-dependency role="status"'));
  assert.ok(!nodeHtml.includes('reveal-endpoints'));

  const linkHtml = revealFieldsHtml(document, undefined, true, 0);
  assert.ok(linkHtml.includes('value="0">'), 'a new item starts at 0');
  assert.ok(linkHtml.includes('data-reveal-reset>With endpoints</button>'));
  assert.ok(linkHtml.includes('<button class="text-button" type="button" data-reveal-endpoints hidden>Bring both endpoints in by this point</button>'));
  assert.ok(linkHtml.includes('<input type="hidden" name="reveal-endpoints" value="">'));
});

test('the explanation of when an item appears', () => {
  const cases = [
    [[false, 20, 0, false], 'Stays visible from this point through the end. Timing saves with this form.'],
    [[true, 50, 70, false], 'Waiting for endpoints: this link appears at 70%, when both nodes are visible.'],
    [[true, 50, 70, true], 'On save, later endpoints move to 50%. This link appears at 50%.'],
    [[true, 70, 70, false], 'This link appears at 70%. Both endpoints are visible by then.'],
    [[true, 80, 40, false], 'This link appears at 80%. Both endpoints are visible by then.'],
  ];
  for (const [args, text] of cases) assert.equal(revealExplanation(...args), text, args.join(' '));
});

test('saving stores the position, removes it at 0 and brings later endpoints in', () => {
  const document = storyDocument();
  const [a, b, c] = document.nodes;
  applyRevealFields(document, c, formData({ revealAt: '12.5' }));
  assert.equal(c.revealAt, 12.5);
  applyRevealFields(document, a, formData({ revealAt: '0' }));
  assert.ok(!Object.hasOwn(a, 'revealAt'));

  const link = document.edges[0];
  a.revealAt = 40;
  applyRevealFields(document, link, formData({ revealAt: '50', 'reveal-endpoints': '' }));
  assert.deepEqual([link.revealAt, a.revealAt, b.revealAt], [50, 40, 70], 'without the request the endpoints stay');
  applyRevealFields(document, link, formData({ revealAt: '50', 'reveal-endpoints': 'yes' }));
  assert.deepEqual([link.revealAt, a.revealAt, b.revealAt], [50, 40, 50], 'only the later endpoint moves');
  applyRevealFields(document, link, formData({ revealAt: '0', 'reveal-endpoints': 'yes' }));
  assert.ok(!Object.hasOwn(link, 'revealAt'));
  assert.deepEqual([a.revealAt, b.revealAt], [0, 0], 'endpoints brought in to 0 keep an explicit 0');
  // A node form never moves other nodes, even with the field present.
  applyRevealFields(document, c, formData({ revealAt: '5', 'reveal-endpoints': 'yes' }));
  assert.deepEqual(document.nodes.map((node) => node.revealAt), [0, 0, 5]);
});

test('a bad position is refused before anything is written; a form without the section is left alone', () => {
  for (const text of ['', '-1', '100.5', 'soon', 'NaN']) {
    const document = storyDocument();
    const link = document.edges[0];
    assert.throws(() => applyRevealFields(document, link, formData({ revealAt: text, 'reveal-endpoints': 'yes' })), {
      message: 'Choose a reveal position from 0 to 100.',
    });
    assert.throws(() => checkRevealFields(formData({ revealAt: text })), { message: 'Choose a reveal position from 0 to 100.' });
    assert.deepEqual(document, storyDocument(), `nothing written for ${JSON.stringify(text)}`);
  }
  const document = storyDocument();
  assert.equal(checkRevealFields(formData({})), null);
  applyRevealFields(document, document.nodes[0], formData({}));
  assert.deepEqual(document, storyDocument());
});
