import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { validateGraph } from '../shared/validation.js';

// The built-in example lives once, in example/graph.json; the page and the program both carry it.
test('the studio validator accepts the built-in example', async () => {
  const text = await readFile(new URL('../../example/graph.json', import.meta.url), 'utf8');
  assert.deepEqual(validateGraph(JSON.parse(text)), []);
});
