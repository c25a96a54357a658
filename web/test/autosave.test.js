// The autosave scheduler's timing and outcomes, with mocked timers and controllable writes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createAutosave } from '../studio/autosave.js';

/** A scheduler whose writes wait until the test settles them. */
function harness({ failSnapshot = false } = {}) {
  const writes = [];
  const states = [];
  let value = 0;
  const autosave = createAutosave({
    snapshot: () => {
      if (failSnapshot) throw new Error('Give this graph a title.');
      return ++value;
    },
    write: (written) =>
      new Promise((resolve, reject) => writes.push({ written, resolve, reject })),
    onStateChange: (state) => states.push(state.status),
  });
  return { autosave, writes, states };
}

const microtasks = async () => {
  for (let i = 0; i < 10; i++) await null;
};

test('edits 300 ms apart give one write 600 ms after the last', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { autosave, writes, states } = harness();
  autosave.changed();
  t.mock.timers.tick(300);
  autosave.changed();
  t.mock.timers.tick(599);
  await microtasks();
  assert.equal(writes.length, 0);
  t.mock.timers.tick(1);
  await microtasks();
  assert.equal(writes.length, 1);
  writes[0].resolve();
  await microtasks();
  assert.deepEqual(states, ['pending', 'pending', 'saving', 'saved']);
});

test('an edit during a write is written right after it; the status ends saved', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { autosave, writes, states } = harness();
  autosave.changed();
  const flushed = autosave.flush();
  await microtasks();
  autosave.changed();
  assert.equal(states.at(-1), 'saving');
  writes[0].resolve();
  await microtasks();
  assert.equal(writes.length, 2, 'the waiting flush writes again at once');
  writes[1].resolve();
  assert.equal(await flushed, true);
  assert.equal(states.at(-1), 'saved');
});

test('a failed write waits for the next edit or a forced flush; a snapshot failure counts too', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { autosave, writes, states } = harness();
  autosave.changed();
  const flushed = autosave.flush();
  await microtasks();
  writes[0].reject(new Error('disk full'));
  assert.equal(await flushed, false);
  assert.equal(states.at(-1), 'error');
  t.mock.timers.tick(5_000);
  await microtasks();
  assert.equal(writes.length, 1, 'nothing is retried by itself');

  const broken = harness({ failSnapshot: true });
  broken.autosave.changed();
  assert.equal(await broken.autosave.flush(), false);
  assert.equal(broken.states.at(-1), 'error');
  assert.equal(broken.writes.length, 0);
});

test('a forced flush writes a clean document, but not again behind a write in flight', async () => {
  const { autosave, writes } = harness();
  const forced = autosave.flush({ force: true });
  await microtasks();
  assert.equal(writes.length, 1);
  const second = autosave.flush({ force: true });
  writes[0].resolve();
  assert.deepEqual([await forced, await second], [true, true]);
  assert.equal(writes.length, 1);
});

test('a reset makes the write in flight stale; pause keeps edits pending without writing', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { autosave, writes, states } = harness();
  autosave.changed();
  const flushed = autosave.flush();
  await microtasks();
  autosave.reset({ saved: true });
  writes[0].reject(new Error('late failure'));
  assert.equal(await flushed, false);
  assert.equal(states.at(-1), 'saved', 'the stale failure changes nothing');

  await autosave.pause();
  autosave.changed();
  t.mock.timers.tick(1_000);
  assert.equal(await autosave.flush(), false);
  assert.equal(writes.length, 1);
  autosave.resume();
  t.mock.timers.tick(600);
  await microtasks();
  assert.equal(writes.length, 2);
});
