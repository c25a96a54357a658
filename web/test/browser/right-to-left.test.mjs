// Right-to-left user text in the studio page in Chromium, as in the desktop engine (see
// ../webkit/right-to-left.test.mjs): each line of a 2D label is drawn as that line alone in the
// direction of its own text, and a sidebar row that cuts an Arabic label shows its first word.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, temporaryFolder, waitFor } from './harness.mjs';
import { firstWordInRow, labelCharacters, rightToLeftGraph } from './right-to-left.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let folder;

before(async () => {
  if (skip) return;
  folder = await temporaryFolder('right-to-left');
  await mkdir(join(folder, 'graph', 'assets'), { recursive: true });
  await writeFile(join(folder, 'graph', 'graph.json'), JSON.stringify(rightToLeftGraph()));
  session = await openStudioSession();
  assert.equal((await session.host.request('POST', '/test/dialog', { folder: join(folder, 'graph') })).status, 204);
  await session.tab.click('[data-action="open-graph"]');
  await waitFor(() => session.tab.evaluate(() => document.querySelectorAll('#graph-viewport > .graph-node').length === 6), 'the import');
});

after(async () => {
  await session?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

test('each line of a 2D label is drawn as that line alone, and a cut row shows the label\'s start', { skip, timeout: 60_000 }, async () => {
  const lines = await session.tab.evaluate(labelCharacters);
  assert.ok(lines.length >= 10);
  for (const { label, line, characters } of lines) {
    const moved = characters.filter(([, drawn, alone, down]) => Math.abs(drawn - alone) > 0.5 || Math.abs(down) > 0.5);
    assert.deepEqual(moved, [], `${label}: the line ${JSON.stringify(line)} is drawn as it would be alone`);
  }
  const { word, box, drawn } = await session.tab.evaluate(firstWordInRow, 'unesco');
  assert.ok(drawn.length > 0 && drawn.every(({ left, right }) => left >= box.left - 1 && right <= box.right + 1), `${word} drawn at ${JSON.stringify(drawn)} in ${JSON.stringify(box)}`);
  assert.deepEqual(session.problems, []);
});
