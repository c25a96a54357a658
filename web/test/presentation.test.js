// The check before the studio presents a graph: validation first, then every attachment's file
// among the open graph's files, all problems in one error text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { validateGraph } from '../shared/validation.js';
import { presentationProblem } from '../studio/presentation-check.js';

const example = async () => JSON.parse(await readFile(new URL('../../example/graph.json', import.meta.url), 'utf8'));
const filesOf = (document) => new Map(document.attachments.map((attachment) => [attachment.path, { path: attachment.path }]));

test('a valid graph with all its files may be presented', async () => {
  const document = await example();
  assert.equal(presentationProblem(document, filesOf(document)), null);
});

test('missing files and validation messages make one error text', async () => {
  const document = await example();
  const files = filesOf(document);
  const [first, second] = document.attachments;
  files.delete(first.path);
  assert.equal(presentationProblem(document, files), `Presentation check failed: missing ${first.name}`);
  files.delete(second.path);
  assert.equal(presentationProblem(document, files), `Presentation check failed: missing ${first.name}; missing ${second.name}`);

  // Only the first validation message, then the missing files.
  document.nodes[0].typeId = 'no-such-type';
  document.nodes[1].typeId = 'no-such-type';
  const messages = validateGraph(document);
  assert.equal(messages.length, 2);
  assert.equal(presentationProblem(document, files), `Presentation check failed: ${messages[0]}; missing ${first.name}; missing ${second.name}`);
});

test('a document that is not a graph gets an error text, not an exception', () => {
  for (const document of [null, {}, { attachments: 'x' }, { attachments: [null, 7] }]) {
    assert.match(presentationProblem(document, new Map()), /^Presentation check failed: /, JSON.stringify(document));
  }
});
