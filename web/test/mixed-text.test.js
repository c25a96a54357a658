// Mixed texts: the system's words with user text set among them, kept as parts so that every
// place that draws them isolates the user's parts, read as one plain text where only text fits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isolatedHtml, needsIsolation } from '../shared/dom.js';
import { isMixedText, mixedHtml, mixedText, plainText } from '../shared/mixed-text.js';
import { createStepLabelText, navigationStatusText, stepLabelText } from '../shared/view/navigation-steps.js';

const override = '\u202E';
const isolate = '\u2067';

test('a mixed text keeps the user\'s parts apart from the system\'s words', () => {
  const name = `memo${override}txt.exe`;
  const item = mixedText`Node · ${`Ada${isolate}`}`;
  const cases = [
    [mixedText`Opened ${name}.`, [['Opened ', false], [name, true], ['.', false]]],
    [mixedText`${name} · ${item}`, [[name, true], [' · Node · ', false], [`Ada${isolate}`, true]]],
    [mixedText`Point ${3} of ${12}: ${'a'}${name}`, [['Point 3 of 12: ', false], ['a', true], [name, true]]],
    [mixedText`${''}${null}${undefined}${name}`, [[name, true]]],
  ];
  for (const [text, parts] of cases) {
    assert.ok(isMixedText(text));
    assert.deepEqual(text.parts.map((part) => [part.text, part.user]), parts);
  }
  assert.equal(isMixedText({ parts: [] }), false, 'a record from a document is not a mixed text');
  assert.equal(isMixedText('Opened'), false);
  // Where no user text needs isolating, the text is its plain text, values written as a template
  // writes them: nothing to keep apart.
  const plain = [
    [mixedText`Point ${3} of ${12}: ${'a'}${'b'}`, 'Point 3 of 12: ab'],
    [mixedText`${''}${null}${undefined}Nothing else`, 'Nothing else'],
    [mixedText`${{ parts: [{ text: 'posed', user: false }] }}`, '[object Object]'],
    [mixedText`Link · ${'Ada'} — ${mixedText`Missing node`}`, 'Link · Ada — Missing node'],
  ];
  for (const [text, expected] of plain) assert.equal(text, expected);
});

test('user text is isolated when it holds right-to-left letters or digits or a direction control', () => {
  const isolated = ['\u05D0', 'Café \u0627', '\u0661\u0662', '\u{10900}', '\u{1E900}', '\uFB1D', '\uFEFC', '\u061C', '\u200E', '\u200F'];
  isolated.push(...['\u202A', '\u202B', '\u202C', '\u202D', '\u202E', '\u2066', '\u2067', '\u2068', '\u2069'].map((control) => `a${control}b`));
  for (const text of isolated) {
    assert.equal(needsIsolation(text), true, JSON.stringify(text));
    assert.equal(isolatedHtml(text), `<bdi>${text}</bdi>`);
  }
  // Left-to-right and neutral text reads with the words beside it and is drawn with them, as before.
  for (const text of ['Harbour & <Light>', 'Ελλάδα 1893', 'Москва', '東京 · 12%', '', '\u200D\u00A0\u2014']) {
    assert.equal(needsIsolation(text), false, JSON.stringify(text));
  }
  assert.equal(isolatedHtml('Harbour & <Light>'), 'Harbour &amp; &lt;Light&gt;');
});

test('as plain text and as HTML a mixed text adds nothing to the user\'s text', () => {
  const name = `a<b>${override}&"'`;
  const text = mixedText`Delete ${name} from <saved> graphs?`;
  assert.equal(plainText(text), `Delete ${name} from <saved> graphs?`);
  const html = mixedHtml(text);
  assert.equal(html, `Delete ${isolatedHtml(name)} from &lt;saved&gt; graphs?`);
  assert.equal(isolatedHtml(name), `<bdi>a&lt;b&gt;${override}&amp;&quot;&#39;</bdi>`);
  const unescaped = html
    .replace(/<\/?bdi>/g, '')
    .replace(/&(lt|gt|amp|quot|#39);/g, (_, entity) => ({ lt: '<', gt: '>', amp: '&', quot: '"', '#39': "'" })[entity]);
  assert.equal(unescaped, plainText(text), 'the markup holds the text exactly, with no marks added');

  // A plain text is the system's own words: escaped, not isolated.
  assert.equal(plainText('Saved.'), 'Saved.');
  assert.equal(mixedHtml('<Saved>'), '&lt;Saved&gt;');
  assert.equal(plainText(null), '');
  assert.equal(mixedHtml(undefined), '');
  assert.equal(mixedHtml(mixedText`Opened ${'Harbour'}.`), 'Opened Harbour.', 'user text that needs no isolation is drawn as before');
});

test('plan labels and the status line isolate each label and name of the document', () => {
  const document = {
    nodeTypes: [],
    edgeTypes: [{ id: 'knows', label: `kno${isolate}ws` }],
    nodes: [
      { id: 'a', label: `Ada${override}` },
      { id: 'b', label: 'Bo' },
    ],
    edges: [{ id: 'ab', sourceId: 'a', targetId: 'b', typeId: 'knows' }, { id: 'lost', sourceId: 'a', targetId: 'gone', typeId: 'gone' }],
    attachments: [{ id: 'memo', name: `memo${override}.txt` }],
    navigation: { steps: [{ kind: 'graph' }, { kind: 'edge', id: 'ab', attachmentId: 'memo' }] },
  };
  const link = { kind: 'edge', id: 'ab', attachmentId: 'memo' };
  const userParts = (text) => text.parts.filter((part) => part.user).map((part) => part.text);
  assert.deepEqual(userParts(stepLabelText(document, link)), [`memo${override}.txt`, `Ada${override}`, `kno${isolate}ws`, 'Bo']);
  assert.deepEqual(userParts(createStepLabelText(document)(link)), userParts(stepLabelText(document, link)));
  assert.equal(
    mixedHtml(navigationStatusText(document, 1)),
    `2 of 2 · <bdi>memo${override}.txt</bdi> · Link · <bdi>Ada${override}</bdi> — <bdi>kno${isolate}ws</bdi> — Bo`,
  );
  // The system's own stand-ins for what the document lacks are not isolated.
  assert.equal(mixedHtml(stepLabelText(document, { kind: 'edge', id: 'lost' })), `Link · <bdi>Ada${override}</bdi> — Relationship — Missing node`);
  assert.equal(mixedHtml(stepLabelText(document, { kind: 'node', id: 'gone', attachmentId: 'gone' })), 'Missing attachment · Node · Missing node');
});
