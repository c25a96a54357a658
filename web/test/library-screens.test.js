// The library screens without a page: the saved-graphs list and delete question markup, and the
// guard that runs the operations replacing the open graph one at a time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deleteConfirmationHtml, localDateTime, savedGraphsHtml } from '../studio/library/screens-markup.js';
import { runGuarded } from '../studio/library/run-guarded.js';

test('the saved-graphs list shows each entry by its state, escaped, in the order given', () => {
  const updatedAt = '2024-05-01T10:20:30.000Z';
  const html = savedGraphsHtml(
    [
      { id: 'graph-1', title: 'Ships & <lights>', updatedAt, recovery: false },
      { id: 'graph-2', title: 'Older', updatedAt: '', recovery: true },
      { id: null, title: 'Unavailable project', updatedAt: '', recovery: false, error: 'current.json: <bad> JSON' },
    ],
    'on this computer',
  );
  const items = html.split('<div class="saved-graph-item">').slice(1);
  assert.equal(items.length, 3);
  assert.equal(
    items[0],
    `<button class="saved-graph-row" type="button" data-action="open-local-graph" data-id="graph-1"><strong dir="auto">Ships &amp; &lt;lights&gt;</strong><small>${new Date(updatedAt).toLocaleString()}</small></button><button class="button saved-graph-delete" type="button" data-action="delete-local-graph" data-id="graph-1" aria-label="Delete Ships &amp; &lt;lights&gt;">Delete</button></div>`,
  );
  assert.match(items[1], /<small>Previous saved version available for recovery<\/small>/);
  assert.equal(
    items[2],
    '<button class="saved-graph-row" type="button" data-action="open-local-graph" data-id="" disabled><strong dir="auto">Unavailable project</strong><small>current.json: &lt;bad&gt; JSON</small></button></div></div>',
  );
  assert.match(html, /<span class="detail-kicker">GRAPH \/ SAVED<\/span><h2>Saved graphs<\/h2><\/div><button class="close-dialog" type="button" data-action="close-dialog" aria-label="Close dialog">×<\/button>/);
  assert.match(savedGraphsHtml([], 'on this computer'), /<p class="muted-copy">No graphs saved on this computer yet.<\/p>/);
  assert.equal(localDateTime(''), '');
});

test('the delete question names the graph and warns when it is the open one', () => {
  const entry = { id: 'g', title: 'A <b>' };
  const other = deleteConfirmationHtml(entry, 'on this computer', false);
  assert.match(other, /<p>Delete <strong>A &lt;b&gt;<\/strong> from saved graphs on this computer\?<\/p>/);
  assert.match(other, /<p class="muted-copy">This cannot be undone in the app. Exported copies are unaffected.<\/p>/);
  assert.match(other, /<p id="delete-graph-error" class="dialog-error" role="alert"><\/p>/);
  assert.match(other, /data-action="cancel-delete-graph">Cancel<\/button><button class="button saved-graph-delete" type="button" data-action="confirm-delete-graph">Delete graph<\/button>/);
  assert.match(
    deleteConfirmationHtml(entry, 'on this computer', true),
    /Exported copies are unaffected. The current graph will close, including any unsaved changes.<\/p>/,
  );
});

// A studio record whose autosave answers `saved` to a flush; `events` records the order of things.
function guardedApp({ dirty = false, saved = true, busy = false, exporting = false } = {}) {
  const events = [];
  const element = () => ({ inert: false });
  const elements = { app: element(), 'editor-dialog': element(), 'planning-dialog': element() };
  const app = {
    page: { getElementById: (id) => elements[id] },
    studio: { busy, exporting, isDirty: dirty, appInert: false },
    autosave: {
      async flush() {
        events.push('flush');
        return saved;
      },
    },
  };
  const task = async () => events.push(`task busy=${app.studio.busy} inert=${elements.app.inert}`);
  return { app, events, task, elements };
}

test('runGuarded saves unsaved edits first, runs the task inert and busy, and always clears both', async () => {
  const cases = [
    ['clean', {}, ['task busy=true inert=true']],
    ['unsaved edits', { dirty: true }, ['flush', 'task busy=true inert=true']],
    ['a failing save', { dirty: true, saved: false }, ['flush']],
    ['another operation running', { busy: true }, []],
    ['an export running', { exporting: true }, []],
  ];
  for (const [name, options, expected] of cases) {
    const { app, events, task, elements } = guardedApp(options);
    await runGuarded(app, task);
    assert.deepEqual(events, expected, name);
    assert.equal(app.studio.busy, options.busy === true, name);
    assert.equal(elements.app.inert, false, name);
  }
  const { app, elements } = guardedApp();
  await assert.rejects(runGuarded(app, async () => {
    throw new Error('broken');
  }), { message: 'broken' });
  assert.deepEqual([app.studio.busy, app.studio.appInert, elements['editor-dialog'].inert], [false, false, false]);
});
