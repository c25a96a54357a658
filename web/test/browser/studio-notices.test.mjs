// The studio's refusal and failure notices in the real studio page through the test host, one
// row per notice: each row provokes its situation the way it arises in use (a close request while
// the start-up restore runs or an edit is open, a library whose files were changed behind the
// studio's back, an event stream that cannot be opened, a restored graph that lacks one file
// record) and checks the exact text of the toast it shows, in the error style. The library is put
// back after each row, so the rows run in order against one host and page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rename, rm, symlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, storedRecords, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let host;
let tab;
let problems;

/**
 * Every text the toast shows from document start on, in the page (`toastsSeen`), so a notice is
 * caught whatever the toast's timing on a busy machine.
 */
function recordToasts() {
  globalThis.toastsSeen = [];
  new MutationObserver((records) => {
    const toast = document.getElementById('toast');
    if (!toast || !records.some((record) => toast.contains(record.target))) return;
    globalThis.toastsSeen.push({ text: toast.textContent, error: toast.classList.contains('error') });
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class'] });
}

before(async () => {
  if (skip) return;
  session = await openStudioSession({ width: 1280, height: 860 });
  ({ host, tab, problems } = session);
  // A reload after a failed save leaves the page dirty; its leave-page question is answered "leave".
  tab.on('dialog', (dialog) => dialog.accept());
  await tab.addInitScript(recordToasts);
  await tab.evaluate(recordToasts);
});

after(async () => {
  await session?.close();
});

const destroyed = async () => (await host.request('GET', '/test/window')).value.destroyed;
const requestClose = async () =>
  assert.equal((await host.request('POST', '/test/emit', { event: 'native-close-requested', payload: null })).status, 204);
const inert = () => tab.evaluate(() => document.getElementById('app').inert);
const title = () => tab.evaluate(() => document.getElementById('graph-title-button').textContent.replace(/ ✎$/, ''));
const toastsSeen = () => tab.evaluate(() => globalThis.toastsSeen);
const forgetToasts = () => tab.evaluate(() => globalThis.toastsSeen.splice(0));

/** Waits until the toast has shown `text`; answers whether it was in the error style. */
async function toastShown(text) {
  const seen = await waitFor(
    async () => (await toastsSeen()).find((entry) => entry.text === text),
    `the toast "${text}"`,
  ).catch(async (error) => {
    throw new Error(`${error.message}; the toast showed ${JSON.stringify(await toastsSeen())}`);
  });
  return seen.error;
}

/** Loads the studio page again and waits for its start-up restore to end. */
async function reload() {
  await tab.goto(host.url('/'));
  await waitFor(async () => !(await inert()), 'the restore to end');
}

/** The project folder and current record of the graph titled `graphTitle`. */
async function project(graphTitle) {
  for (const [name, record] of await storedRecords(host)) {
    if (record.graph.graph.title === graphTitle) return { folder: join(host.root, 'projects', name), record };
  }
  throw new Error(`No saved graph is titled ${graphTitle}.`);
}
const example = () => project('The night the Point light went dark');

/** Holds the next call of `command` in Chromium until `release()` lets it through. */
async function holdCommand(command) {
  let release;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  let arrived;
  const reached = new Promise((resolve) => {
    arrived = resolve;
  });
  await tab.route(
    `**/invoke/${command}`,
    async (route) => {
      arrived();
      await released;
      await route.continue();
    },
    { times: 1 },
  );
  return { reached, release };
}

/** Opens the saved-graphs list and waits for the row of the graph titled `graphTitle`. */
async function listSaved(graphTitle) {
  await tab.click('[data-action="saved-graphs"]');
  await tab.waitForSelector(`#editor-dialog[open] .saved-graph-row:has-text("${graphTitle}")`);
}
const closeDialog = () =>
  tab.evaluate(() => {
    const dialog = document.getElementById('editor-dialog');
    if (dialog.open) dialog.close();
  });

// Each row: `provoke` brings the studio to show the notice and answers its exact text; it hands
// `check` what to test once the notice was shown and `undo` what puts the library back, which runs
// before `putBack` readies the page for the next row.
const rows = [
  {
    name: 'a close request while the start-up restore runs',
    async provoke({ check, undo }) {
      const windows = await destroyed();
      const restore = await holdCommand('restore_project');
      undo(restore.release);
      await tab.goto(host.url('/'));
      await restore.reached;
      assert.equal(await inert(), true);
      // Requests before the page listens are lost, as in the desktop program; ask until one is answered.
      const text = 'Wait for the current operation to finish before closing.';
      await waitFor(async () => {
        await requestClose();
        return (await toastsSeen()).some((entry) => entry.text === text);
      }, 'the refusal while restoring');
      restore.release();
      await waitFor(async () => !(await inert()), 'the restore to end');
      check(async () => assert.equal(await destroyed(), windows, 'the window stays'));
      return text;
    },
    putBack: reload,
  },
  {
    name: 'a close request while the node editor is open',
    async provoke({ check, undo }) {
      const windows = await destroyed();
      await tab.click('.canvas-tools [data-action="add-node"]');
      await tab.waitForSelector('#editor-dialog[open] #editor-form');
      await requestClose();
      check(async () => {
        assert.equal(await tab.evaluate(() => document.getElementById('editor-dialog').open), true, 'the edit stays open');
        assert.equal(await destroyed(), windows, 'the window stays');
      });
      return 'Save or cancel the open edit before closing the app.';
    },
    putBack: closeDialog,
  },
  {
    name: 'a save of a graph one of whose attachments has no file record',
    async provoke({ check, undo }) {
      const { record } = await example();
      const [first] = record.graph.attachments;
      // The restored graph's answer lacks the file record of its first attachment.
      let dropped;
      await tab.route(
        '**/invoke/restore_project',
        async (route) => {
          const response = await route.fetch();
          const reply = await response.json();
          dropped = reply.assets.shift();
          await route.fulfill({ response, body: JSON.stringify(reply) });
        },
        { times: 1 },
      );
      await reload();
      await forgetToasts();
      await tab.click('[data-action="save-graph"]');
      check(async () => {
        assert.equal(dropped.path, first.path);
        assert.equal(await tab.evaluate(() => document.getElementById('local-save-status').textContent), 'Not saved · retry Save');
        assert.equal((await example()).record.revision, record.revision, 'nothing was written');
      });
      return `Could not save locally: Missing file: ${first.name}. Remove or replace this attachment before saving.`;
    },
    putBack: reload,
  },
  {
    name: 'a start-up restore whose saved graph cannot be read',
    async provoke({ check, undo }) {
      const { folder } = await example();
      // Both revisions are symbolic links now, which the library never follows.
      const hadPrevious = await rename(join(folder, 'previous.json'), join(folder, 'kept-previous.json')).then(
        () => true,
        () => false,
      );
      await rename(join(folder, 'current.json'), join(folder, 'kept.json'));
      await symlink('kept.json', join(folder, 'current.json'));
      await symlink('kept.json', join(folder, 'previous.json'));
      undo(async () => {
        await rm(join(folder, 'current.json'));
        await rm(join(folder, 'previous.json'));
        await rename(join(folder, 'kept.json'), join(folder, 'current.json'));
        if (hadPrevious) await rename(join(folder, 'kept-previous.json'), join(folder, 'previous.json'));
      });
      await reload();
      assert.equal(await title(), 'Untitled graph', 'the blank graph stays');
      const unreadable = 'Symbolic links are not accepted in projects.';
      return `Could not restore the last saved graph: ${unreadable} No usable previous revision. Import an editable backup. ${unreadable}`;
    },
    putBack: reload,
  },
  {
    name: 'a close protection that cannot listen for close requests',
    async provoke({ check, undo }) {
      await tab.route('**/events', (route) => route.fulfill({ status: 503, contentType: 'text/plain', body: 'unavailable' }));
      undo(() => tab.unroute('**/events'));
      await tab.goto(host.url('/'));
      return 'Could not enable safe application closing: The event stream could not be opened.';
    },
    putBack: reload,
  },
  {
    name: 'a saved-graphs list that cannot be read',
    async provoke({ check, undo }) {
      // A project folder whose tombstone test cannot be answered: its deleted.json is a link to itself.
      const broken = join(host.root, 'projects', 'broken-project');
      await mkdir(broken);
      await symlink('deleted.json', join(broken, 'deleted.json'));
      undo(() => rm(broken, { recursive: true, force: true }));
      await tab.click('[data-action="saved-graphs"]');
      return 'Could not list local graphs: Too many levels of symbolic links (os error 40)';
    },
    putBack: closeDialog,
  },
  {
    name: 'opening a listed graph that was deleted meanwhile',
    async provoke({ check, undo }) {
      const { folder } = await example();
      await listSaved('The night the Point light went dark');
      await writeFile(join(folder, 'deleted.json'), '{"id":"elsewhere"}');
      undo(() => rm(join(folder, 'deleted.json')));
      await tab.click('#editor-dialog .saved-graph-row');
      const gone = 'This saved graph has been deleted.';
      return `Could not open saved graph: ${gone} No usable previous revision. Import an editable backup. ${gone}`;
    },
    putBack: closeDialog,
  },
  {
    name: 'deleting a listed graph that was deleted meanwhile',
    async provoke({ check, undo }) {
      const { folder } = await example();
      await listSaved('The night the Point light went dark');
      await tab.click('#editor-dialog [data-action="delete-local-graph"]');
      await tab.waitForSelector('#editor-dialog [data-action="confirm-delete-graph"]');
      await writeFile(join(folder, 'deleted.json'), '{"id":"elsewhere"}');
      undo(() => rm(join(folder, 'deleted.json')));
      await tab.click('#editor-dialog [data-action="confirm-delete-graph"]');
      const text = 'Could not delete saved graph: This saved graph has been deleted.';
      check(async () =>
        assert.equal(await tab.evaluate(() => document.getElementById('delete-graph-error').textContent), text, 'the alert line'),
      );
      return text;
    },
    putBack: closeDialog,
  },
];

for (const row of rows) {
  test(`${row.name}: its notice, word for word`, { skip, timeout: 60_000 }, async () => {
    const checks = [];
    const undos = [];
    await forgetToasts();
    try {
      const text = await row.provoke({ check: (step) => checks.push(step), undo: (step) => undos.push(step) });
      assert.equal(await toastShown(text), true, 'shown as an error');
      for (const step of checks) await step();
    } finally {
      for (const step of undos.reverse()) await step();
      await row.putBack?.();
    }
  });
}

test('the rows leave the example saved as it was and the page without errors', { skip, timeout: 60_000 }, async () => {
  await reload();
  assert.equal(await title(), 'The night the Point light went dark');
  assert.deepEqual(problems, []);
});
