// The planning dialog's pure pieces: the library of step templates, the working copy's edits and
// status texts, the point symbols and the dialog's markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plainText } from '../shared/mixed-text.js';
import { isValidNavigationStep } from '../shared/validation.js';
import { createStepLabelText, stepLabel } from '../shared/view/navigation-steps.js';
import { createPlanStepSymbol } from '../studio/planning/step-symbol.js';
import { libraryItemsHtml, plannerHtml, shownLibraryItems, stripHtml } from '../studio/planning/planner-markup.js';
import {
  addStep,
  fileCountText,
  moveStep,
  planLibrary,
  pointCountText,
  removeStep,
  setAutoAdvance,
  statusText,
  workingCopy,
} from '../studio/planning/working-copy.js';

const graph = () => ({
  nodeTypes: [{ id: 'person', label: 'Person', color: '#112233', shape: 'diamond' }],
  edgeTypes: [
    { id: 'knows', label: 'knows', color: '#aa0000', directed: true },
    { id: 'near', label: 'near <by>', color: 'red;background:url(x)', directed: false },
  ],
  nodes: [
    { id: 'a', typeId: 'person', label: 'Ada & <Co>', attachmentIds: ['pic', 'gone', 'doc'] },
    { id: 'b', typeId: 'person', label: 'Bo', attachmentIds: [] },
  ],
  edges: [
    { id: 'ab', sourceId: 'a', targetId: 'b', typeId: 'knows', attachmentIds: ['doc'] },
    { id: 'ba', sourceId: 'b', targetId: 'a', typeId: 'near', attachmentIds: [] },
  ],
  attachments: [
    { id: 'pic', name: 'portrait.jpg', mime: 'image/jpeg', path: 'assets/p.jpg', description: 'A "portrait"' },
    { id: 'doc', name: 'notes.txt', mime: 'text/plain', path: 'assets/n.txt', description: '  ' },
  ],
  navigation: { steps: [{ kind: 'graph', autoAdvance: true }, { kind: 'node', id: 'a' }] },
});

test('the library lists the full graph, then each node and link followed by its existing attachments', () => {
  const document = graph();
  const { entries, nodes, links } = planLibrary(document);
  assert.deepEqual(entries, [
    { kind: 'graph' },
    { kind: 'node', id: 'a' },
    { kind: 'node', id: 'a', attachmentId: 'pic' },
    { kind: 'node', id: 'a', attachmentId: 'doc' },
    { kind: 'node', id: 'b' },
    { kind: 'edge', id: 'ab' },
    { kind: 'edge', id: 'ab', attachmentId: 'doc' },
    { kind: 'edge', id: 'ba' },
  ]);
  assert.ok(entries.every((entry) => isValidNavigationStep(document, entry)));
  assert.deepEqual(
    nodes.map(({ item, index, files }) => [item.id, index, files.map((file) => [file.attachment.id, file.index])]),
    [['a', 1, [['pic', 2], ['doc', 3]]], ['b', 4, []]],
  );
  assert.deepEqual(links.map(({ index, files }) => [index, files.length]), [[5, 1], [7, 0]]);
  assert.deepEqual(planLibrary({}), { entries: [{ kind: 'graph' }], nodes: [], links: [] });
});

test('the working copy edits copies: adding twice, the automatic flag, removing and moving', () => {
  const document = graph();
  const steps = workingCopy(document);
  assert.deepEqual(steps, document.navigation.steps);
  steps[0].autoAdvance = false;
  assert.equal(document.navigation.steps[0].autoAdvance, true, 'the document keeps its own steps');
  assert.deepEqual(workingCopy({}), []);
  assert.deepEqual(workingCopy({ navigation: { steps: 'no' } }), []);

  const entry = { kind: 'graph' };
  const plan = [];
  assert.equal(addStep(plan, entry), 1);
  assert.equal(addStep(plan, entry), 2);
  assert.equal(setAutoAdvance(plan, 1, true), true);
  assert.deepEqual(plan, [{ kind: 'graph' }, { kind: 'graph', autoAdvance: true }]);
  assert.deepEqual(entry, { kind: 'graph' }, 'the library entry stays as it was');
  assert.equal(setAutoAdvance(plan, 1, false), true);
  assert.equal(Object.hasOwn(plan[1], 'autoAdvance'), false, 'unchecking removes the key');

  addStep(plan, { kind: 'node', id: 'a' });
  assert.equal(setAutoAdvance(plan, 2, true), false);
  assert.equal(setAutoAdvance(plan, 9, true), false);
  assert.deepEqual(plan[2], { kind: 'node', id: 'a' });

  moveStep(plan, 2, 0);
  assert.deepEqual(plan.map((step) => step.kind), ['node', 'graph', 'graph']);
  moveStep(plan, 0, 5);
  assert.deepEqual(plan.map((step) => step.kind), ['node', 'graph', 'graph']);
  for (const bad of [-1, 3, 1.5, Number.NaN]) assert.equal(removeStep(plan, bad), false);
  assert.equal(removeStep(plan, 0), true);
  assert.deepEqual(plan, [{ kind: 'graph' }, { kind: 'graph' }]);
});

test('the status texts and counters', () => {
  assert.deepEqual([0, 1, 2].map(pointCountText), ['0 points', '1 point', '2 points']);
  assert.deepEqual([1, 2].map(fileCountText), ['1 file', '2 files']);
  assert.equal(plainText(statusText.added(3, 'Node · Bo')), 'Point 3 added at the end: Node · Bo.');
  assert.equal(statusText.removed(1, 0), 'Point 1 removed. 0 remaining.');
  assert.equal(statusText.moved(2), 'Point moved to position 2.');
  assert.equal(statusText.auto(true), 'This overview will continue into the next point automatically.');
  assert.equal(statusText.auto(false), 'This overview will wait for Next.');
});

test('point symbols: "#", the file kind, the node symbol and a coloured link mark', () => {
  const symbol = createPlanStepSymbol(graph());
  const cases = [
    [{ kind: 'graph' }, '<span class="planner-symbol" aria-hidden="true">#</span>'],
    [{ kind: 'node', id: 'a', attachmentId: 'pic' }, '<span class="planner-symbol planner-file-symbol" aria-hidden="true">▧</span>'],
    [{ kind: 'edge', id: 'ab', attachmentId: 'doc' }, '<span class="planner-symbol planner-file-symbol" aria-hidden="true">DOC</span>'],
    [{ kind: 'node', id: 'a', attachmentId: 'gone' }, '<span class="planner-symbol planner-file-symbol" aria-hidden="true"></span>'],
    [{ kind: 'node', id: 'a' }, '<span class="entity-symbol diamond" style="--swatch:#112233" aria-hidden="true"><i></i></span>'],
    [{ kind: 'edge', id: 'ab' }, '<span class="planner-symbol planner-link-symbol" aria-hidden="true" style="color:#aa0000">→</span>'],
    [{ kind: 'edge', id: 'ba' }, '<span class="planner-symbol planner-link-symbol" aria-hidden="true">—</span>'],
  ];
  for (const [step, html] of cases) assert.equal(symbol(step), html, JSON.stringify(step));
});

const render = (document) => ({ label: (step) => stepLabel(document, step), symbol: createPlanStepSymbol(document) });

test('a graph without nodes and links shows the full graph, both empty groups and an empty strip', () => {
  const document = { nodeTypes: [], edgeTypes: [], nodes: [], edges: [], attachments: [] };
  const html = plannerHtml(planLibrary(document), [], render(document));
  for (const text of [
    '<span class="detail-kicker">PLAN YOUR PRESENTATION</span><h2 id="planner-title">Presentation Planning</h2>',
    '<span class="planner-count">0 points</span>',
    '<p class="planner-empty">No navigation points yet.</p>',
    '>Click Add beside an item to append it to the end of the plan.</p>',
    'data-planner-pick="0" aria-label="Add Full graph view"',
    '<h3>NODES · 0</h3><p class="muted-copy">No nodes yet.</p><h3>LINKS · 0</h3><p class="muted-copy">No links yet.</p>',
    '<p class="muted-copy">Save changes applies the plan.</p><button class="button" type="button" data-planner-close>Cancel</button><button class="button button-primary" type="submit">Save changes</button>',
  ]) {
    assert.ok(html.includes(text), text);
  }
  assert.equal((html.match(/data-planner-pick=/g) ?? []).length, 1);
});

test('library items: escaped labels, an expander with the file count, attachment entries with their second line', () => {
  const document = graph();
  const library = planLibrary(document);
  const html = plannerHtml(library, workingCopy(document), render(document));
  assert.ok(!/<Co>|"portrait"/.test(html), 'document texts are escaped');
  assert.ok(html.includes('<h3>NODES · 2</h3>') && html.includes('<h3>LINKS · 2</h3>'));
  assert.ok(
    html.includes(
      '<button class="planner-expand" type="button" data-planner-expand aria-expanded="false" aria-controls="planner-children-1" aria-label="Attachments for Node · Ada &amp; &lt;Co&gt;"><span class="planner-caret" aria-hidden="true">▸</span>2 files</button></div><div class="planner-children" id="planner-children-1" hidden>',
    ),
  );
  assert.ok(html.includes('<strong dir="auto">portrait.jpg</strong><small dir="auto">A &quot;portrait&quot;</small>'));
  assert.ok(html.includes('<strong dir="auto">notes.txt</strong><small dir="auto">Attachment</small>'), 'a blank description reads "Attachment"');
  assert.ok(html.includes('aria-controls="planner-children-5"') && html.includes('1 file</button>'));
  const picks = [...html.matchAll(/data-planner-pick="(\d+)" aria-label="Add ([^"]*)"/g)].map((match) => [Number(match[1]), match[2]]);
  assert.deepEqual(picks.map(([index]) => index), library.entries.map((_, index) => index));
  assert.equal(picks[2][1], 'portrait.jpg · Node · Ada &amp; &lt;Co&gt;');
});

test('past its first items the library holds empty stand-ins for runs of items, each filled to the items it stands for', () => {
  const document = graph();
  const extra = shownLibraryItems + 13;
  document.nodes.push(...Array.from({ length: extra }, (_, i) => ({ id: `x${i}`, typeId: 'person', label: `Extra ${i}`, attachmentIds: [] })));
  const library = planLibrary(document);
  const html = plannerHtml(library, [], render(document));
  const standIn = /<div data-deferred="(\d+)" data-deferred-rows="(\d+)"><\/div>/g;
  const runs = [...html.matchAll(standIn)].map((match) => [Number(match[1]), Number(match[2])]);
  // The nodes past the first items in runs of ten, the last run shorter; the links start their own.
  const nodes = document.nodes.length;
  assert.deepEqual(runs, [[shownLibraryItems, 10], [shownLibraryItems + 10, 5], [nodes, 2]]);
  // Filled, the stand-ins give the library every entry once and in order, the links' attachments too.
  const filled = html.replace(standIn, (_, from, rows) => libraryItemsHtml(library, Number(from), Number(rows), render(document)));
  const picks = [...filled.matchAll(/data-planner-pick="(\d+)"/g)].map((match) => Number(match[1]));
  assert.deepEqual(picks, library.entries.map((_, index) => index));
  assert.equal([...filled.matchAll(/<div class="planner-item">/g)].length, 1 + nodes + document.edges.length);
  const linkBox = `aria-controls="planner-children-${library.links[0].index}"`;
  assert.ok(!html.includes(linkBox) && filled.includes(linkBox), 'a filled link has its expander');
});

test('strip rows: handle, number, label, the automatic checkbox on graph points only, and remove', () => {
  const document = graph();
  const html = stripHtml([{ kind: 'graph', autoAdvance: true }, { kind: 'node', id: 'b' }, { kind: 'graph' }], render(document));
  const rows = html.split('<div class="navigation-step" ').slice(1);
  assert.equal(rows.length, 3);
  assert.ok(rows[0].startsWith('data-sort-row="0">'));
  assert.ok(
    rows[0].includes(
      'data-sort-handle aria-label="Reorder point 1: Graph transition" title="Drag to reorder, or use the arrow keys">⠿</button><span class="navigation-step-number">1</span><span class="planner-symbol" aria-hidden="true">#</span>',
    ),
  );
  assert.ok(rows[0].includes('<input type="checkbox" data-planner-auto="0" aria-label="Continue automatically from point 1" checked>Continue automatically'));
  assert.ok(rows[1].includes('<span class="navigation-step-label" title="Node · Bo">Node · Bo</span></div>'), 'no checkbox on a node point');
  assert.ok(rows[2].includes('aria-label="Continue automatically from point 3">'), 'an unchecked box on a plain graph point');
  assert.ok(rows[2].includes('<button class="planner-remove" type="button" data-remove-navigation-step="2" aria-label="Remove point 3">×</button>'));
});

test('with mixed labels the rows isolate the document\'s texts, and their attributes read as plain text', () => {
  const document = graph();
  document.nodes[0].label = 'Ada & <Co>\u202E';
  document.edgeTypes[0].label = 'kno\u2067ws';
  const mixed = { label: createStepLabelText(document), symbol: createPlanStepSymbol(document) };
  const html = plannerHtml(planLibrary(document), [{ kind: 'edge', id: 'ab' }], mixed);
  const link = 'Link · <bdi>Ada &amp; &lt;Co&gt;\u202E</bdi> — <bdi>kno\u2067ws</bdi> — Bo';
  assert.ok(html.includes(`<strong>${link}</strong>`));
  assert.ok(html.includes('aria-label="Add Link · Ada &amp; &lt;Co&gt;\u202E — kno\u2067ws — Bo"'));
  assert.ok(html.includes(`<span class="navigation-step-label" title="Link · Ada &amp; &lt;Co&gt;\u202E — kno\u2067ws — Bo">${link}</span>`));
  assert.equal(html.replace(/<\/?bdi>/g, ''), plannerHtml(planLibrary(document), [{ kind: 'edge', id: 'ab' }], render(document)));
});
