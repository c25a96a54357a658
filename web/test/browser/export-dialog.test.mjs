// The export dialog and the AI starter in the real studio page through the test host.
// The export runs go through the real bridge and event stream; where a test scripts the native
// reply, Chromium holds the export command's request (page.route) while the test emits the native
// progress events through the host, and then answers it. Two tests run the real native exports
// and check progress to 100 %, the result view and the written ZIP or folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { skip, storedRecord, temporaryFolder, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';
import { presentationName } from '../../studio/export-names.js';
import { aiPrompt } from '../../studio/ai-starter/prompt.js';

let session;
let host;
let tab;
let problems;

before(async () => {
  if (skip) return;
  session = await openStudioSession({ width: 1280, height: 860 });
  ({ host, tab, problems } = session);
});

after(async () => {
  await session?.close();
});

/** The dialog's visible state, read in one go. */
const dialogState = () =>
  tab.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const dialog = $('export-dialog');
    const cancel = dialog.querySelector('[data-action="export-cancel"]');
    return {
      open: dialog.open,
      choices: !$('export-options').hidden,
      progress: !$('export-progress').hidden,
      close: !dialog.querySelector('[data-action="export-close"]').hidden,
      status: $('export-status').textContent,
      error: $('export-status').classList.contains('export-error'),
      meter: $('export-meter').hidden ? null : [$('export-meter').value, $('export-meter').max],
      file: $('export-file').textContent,
      location: $('export-location').hidden ? null : $('export-location').textContent,
      cancel: cancel.hidden ? null : { disabled: cancel.disabled, text: cancel.textContent },
      summary: $('export-summary').hidden ? null : $('export-summary').textContent,
      done: !$('export-result-actions').hidden,
      doneFocused: document.activeElement === dialog.querySelector('[data-action="export-done"]'),
      inert: $('app').inert,
      showFiles: !dialog.querySelector('[data-action="export-show-files"]').hidden,
    };
  });

const statusIs = (text) =>
  waitFor(async () => (await dialogState()).status === text, `the status "${text}"`).catch(async (error) => {
    throw new Error(`${error.message}; the dialog shows ${JSON.stringify(await dialogState())}`);
  });

/**
 * Holds the next call of `command` in Chromium, from the moment this resolves; answers
 * { request (a promise of the held request), reply(status, value) }.
 */
async function holdCommand(command) {
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await tab.route(
    `**/invoke/${command}`,
    async (route) => {
      const answer = await held;
      await route.fulfill({ status: answer.status, contentType: 'application/json', body: JSON.stringify(answer.value) });
    },
    { times: 1 },
  );
  return {
    request: tab.waitForRequest((request) => request.url().endsWith(`/invoke/${command}`)),
    reply: (status, value) => release({ status, value }),
  };
}

const emit = async (event, payload) => assert.equal((await host.request('POST', '/test/emit', { event, payload })).status, 204);
const progress = (completed, total, file, finishing = false, committing = false) => ({ completed, total, file, finishing, committing });

async function openExport() {
  await tab.click('[data-action="export-folder"]');
  await tab.waitForSelector('#export-dialog[open]');
}

/** Clicks the choice with its command held; answers { body (its arguments), reply }. */
async function startExport(choice, command) {
  const held = await holdCommand(command);
  await tab.click(`#export-dialog [data-action="${choice}"]`);
  return { body: (await held.request).postDataJSON(), reply: held.reply };
}

test('the dialog opens on its choices and sends the presentation under the name made from the title', { skip, timeout: 60_000 }, async () => {
  await openExport();
  const texts = await tab.evaluate(() => ({
    title: document.getElementById('export-title').textContent,
    editable: document.querySelector('[data-action="export-editable"] small').textContent,
  }));
  assert.deepEqual(texts, {
    title: 'Export graph',
    editable: 'Back up the last saved version in a new folder. Unsaved edits are not included.',
  });
  const opened = await dialogState();
  assert.deepEqual([opened.choices, opened.progress, opened.close], [true, false, true]);
  await tab.screenshot({ path: '/tmp/export-dialog-choices.png' });

  const { graph, revision } = await storedRecord(host);
  const call = await startExport('export-presentation', 'export_presentation');
  assert.equal(call.body.name, presentationName(graph.graph.title));
  assert.equal(call.body.name, 'The night the Point light went dark - Presentation');
  assert.equal(call.body.revision, revision + 1, 'the forced save before the export');
  assert.match(call.body.job, /^[0-9a-f-]{36}$/);
  const running = await dialogState();
  assert.deepEqual(
    [running.choices, running.progress, running.close, running.cancel, running.inert],
    [false, true, false, { disabled: false, text: 'Cancel' }, true],
  );
  call.reply(200, false); // the save dialog was cancelled
  await statusIs('Export cancelled');
  const ended = await dialogState();
  assert.deepEqual([ended.summary, ended.error, ended.cancel, ended.close, ended.inert], ['Export cancelled.', false, null, true, false]);
  await tab.click('#export-dialog [data-action="export-close"]');
  assert.equal((await dialogState()).open, false);
});

test('presentation reports drive the meter to 100 %, lock Cancel when publishing, and end in the result', { skip, timeout: 60_000 }, async () => {
  await openExport();
  const call = await startExport('export-presentation', 'export_presentation');
  const event = 'presentation-export-progress';
  const entry = 'The night the Point light went dark - Presentation/assets/images/talvo-renn-portrait.jpg';
  await emit(event, progress(250, 1000, entry));
  await statusIs('25%');
  assert.deepEqual((await dialogState()).meter, [250, 1000]);
  assert.equal((await dialogState()).file, entry);
  await emit(event, progress(1000, 1000, entry));
  await statusIs('100%');
  assert.deepEqual((await dialogState()).meter, [1000, 1000]);
  await emit(event, progress(1000, 1000, 'Verifying ZIP checksums…', true));
  await statusIs('Verifying ZIP…');
  assert.equal((await dialogState()).file, 'Verifying ZIP checksums…');
  assert.equal((await dialogState()).cancel.disabled, false);
  await emit(event, progress(1000, 1000, 'Publishing verified ZIP…', false, true));
  await statusIs('Publishing verified ZIP…');
  assert.deepEqual((await dialogState()).cancel, { disabled: true, text: 'Cancel' });
  await tab.screenshot({ path: '/tmp/export-dialog-progress.png' });
  // Past the last cancel point, Escape neither cancels nor closes.
  await tab.keyboard.press('Escape');
  await tab.keyboard.press('Escape');
  const publishing = await dialogState();
  assert.deepEqual([publishing.open, publishing.status], [true, 'Publishing verified ZIP…']);

  call.reply(200, true);
  await statusIs('Presentation complete');
  const done = await dialogState();
  assert.equal(done.summary, 'The night the Point light went dark - Presentation.zip is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.');
  assert.deepEqual(
    [done.error, done.meter, done.cancel, done.done, done.doneFocused, done.close, done.file, done.inert, done.showFiles],
    [false, null, null, true, true, true, 'Publishing verified ZIP…', false, false],
  );
  await tab.screenshot({ path: '/tmp/export-dialog-result.png' });
  await tab.click('#export-dialog [data-action="export-done"]');
  assert.equal((await dialogState()).open, false);
});

test('Escape during an export cancels it instead of closing the dialog; afterwards it closes', { skip, timeout: 60_000 }, async () => {
  await openExport();
  const call = await startExport('export-presentation', 'export_presentation');
  const cancelSent = tab.waitForRequest((request) => request.url().endsWith('/invoke/cancel_export'));
  await tab.keyboard.press('Escape');
  assert.deepEqual((await cancelSent).postDataJSON(), { job: call.body.job });
  const cancelling = await dialogState();
  assert.deepEqual([cancelling.open, cancelling.status, cancelling.cancel], [true, 'Cancelling…', { disabled: true, text: 'Cancel' }]);
  await tab.keyboard.press('Escape');
  assert.equal((await dialogState()).open, true);
  // A report that comes after Cancel still shows: the presentation may be past its last cancel point.
  await emit('presentation-export-progress', progress(3, 4, 'x/assets/a.png'));
  await statusIs('75%');
  call.reply(422, 'Export cancelled.');
  await statusIs('Export cancelled');
  assert.deepEqual([(await dialogState()).summary, (await dialogState()).error], ['Export cancelled.', false]);
  await tab.keyboard.press('Escape');
  assert.equal((await dialogState()).open, false);

  // Opening it again starts from the choices with a clean progress view.
  await openExport();
  const again = await dialogState();
  assert.deepEqual([again.choices, again.progress, again.summary, again.done], [true, false, null, false]);
  await tab.keyboard.press('Escape');
});

test('a backup follows only its own reports, ignores them after Cancel and keeps existing backups', { skip, timeout: 60_000 }, async () => {
  await openExport();
  const call = await startExport('export-editable', 'export_editable');
  assert.equal((await dialogState()).status, 'Choose where to back up the last saved version…');
  const { job } = call.body;
  const event = 'editable-backup-progress';
  // The page's own record of every backup report it received, to know when one was ignored.
  await tab.evaluate(async (name) => {
    globalThis.backupFiles = [];
    await globalThis.vantrelShell.listen(name, (payload) => globalThis.backupFiles.push(payload.progress.file));
  }, event);
  const received = (file) => waitFor(() => tab.evaluate((name) => globalThis.backupFiles.includes(name), file), `the report on ${file}`);
  await emit(event, { job, progress: progress(0, 400, 'Preparing backup…') });
  await statusIs('0%');
  await emit(event, { job, progress: progress(100, 400, 'assets/images/a.jpg') });
  await statusIs('25%');
  await emit(event, { job: 'another-job', progress: progress(400, 400, 'assets/other.png') });
  await received('assets/other.png');
  assert.deepEqual([(await dialogState()).status, (await dialogState()).file], ['25%', 'assets/images/a.jpg']);
  await tab.click('#export-dialog [data-action="export-cancel"]');
  await statusIs('Cancelling…');
  await emit(event, { job, progress: progress(300, 400, 'assets/images/b.jpg') });
  await received('assets/images/b.jpg');
  assert.deepEqual([(await dialogState()).status, (await dialogState()).file], ['Cancelling…', 'assets/images/a.jpg']);
  call.reply(422, 'Export cancelled.');
  await statusIs('Backup cancelled');
  const ended = await dialogState();
  assert.deepEqual([ended.summary, ended.error, ended.file], ['Export cancelled. Existing backups are unchanged.', false, 'assets/images/a.jpg']);
  await tab.click('#export-dialog [data-action="export-done"]');

  await openExport();
  const next = await startExport('export-editable', 'export_editable');
  await emit(event, { job: next.body.job, progress: progress(400, 400, 'Finishing verified backup…', false, true) });
  await statusIs('Finishing verified backup…');
  assert.equal((await dialogState()).cancel.disabled, true);
  next.reply(200, '/backups/The night the Point light went dark - Editable');
  await statusIs('Backup complete');
  const done = await dialogState();
  assert.deepEqual([done.location, done.file, done.error], ['/backups/The night the Point light went dark - Editable', '', false]);
  assert.match(done.summary, /^The last saved graph and all its attachments were copied and verified/);
  await tab.click('#export-dialog [data-action="export-done"]');

  // A failure that is no cancellation is styled as an error.
  await openExport();
  const failing = await startExport('export-editable', 'export_editable');
  failing.reply(422, 'The backup folder could not be created.');
  await statusIs('Backup did not complete');
  assert.deepEqual([(await dialogState()).summary, (await dialogState()).error], ['The backup folder could not be created. Existing backups are unchanged.', true]);
  await tab.click('#export-dialog [data-action="export-close"]');
});

/** Every status text and meter reading the dialog shows from now on, collected in the page. */
const recordStatuses = () =>
  tab.evaluate(() => {
    globalThis.exportSeen = [];
    const status = document.getElementById('export-status');
    const meter = document.getElementById('export-meter');
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) globalThis.exportSeen.push({ text: node.textContent, value: meter.value, max: meter.max });
      }
    }).observe(status, { childList: true });
  });
const statusesSeen = () => tab.evaluate(() => globalThis.exportSeen);
/** Closes the result view, also after a failed check, so the next test finds the page free. */
const closeResult = async () => {
  if ((await dialogState()).done) await tab.click('#export-dialog [data-action="export-done"]');
};

// Runs the real native presentation export: progress to 100 %, the result view naming the ZIP,
// and the ZIP written where the save dialog pointed.
test('the real presentation export: progress to 100 %, the result view and the ZIP', { skip, timeout: 120_000 }, async (t) => {
  const folder = await temporaryFolder('export-out');
  t.after(() => rm(folder, { recursive: true, force: true }));
  t.after(closeResult);
  const name = 'The night the Point light went dark - Presentation';
  const target = join(folder, `${name}.zip`);
  await host.request('POST', '/test/dialog', { save: target });
  await openExport();
  await recordStatuses();
  await tab.click('#export-dialog [data-action="export-presentation"]');
  await waitFor(async () => (await dialogState()).done, 'the result view', 90_000);
  const ended = await dialogState();
  t.diagnostic(`native presentation export: ${ended.status}: ${ended.summary}`);
  assert.deepEqual(
    [ended.status, ended.summary, ended.error],
    ['Presentation complete', `${name}.zip is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.`, false],
  );
  const seen = await statusesSeen();
  assert.ok(seen.some((entry) => entry.text === '100%' && entry.value === entry.max), JSON.stringify(seen));
  assert.ok(seen.some((entry) => entry.text === 'Publishing verified ZIP…'), JSON.stringify(seen));
  assert.ok((await stat(target)).size > 0);
  assert.equal(ended.inert, false);
});

// The same for the editable backup: progress to the finishing stage, the result view with the
// folder's path, and the verified folder holding graph.json.
test('the real backup: progress to the end, the result view and the folder', { skip, timeout: 120_000 }, async (t) => {
  const folder = await temporaryFolder('backup-out');
  t.after(() => rm(folder, { recursive: true, force: true }));
  t.after(closeResult);
  await host.request('POST', '/test/dialog', { folder });
  await openExport();
  await recordStatuses();
  await tab.click('#export-dialog [data-action="export-editable"]');
  await waitFor(async () => (await dialogState()).done, 'the result view', 90_000);
  const ended = await dialogState();
  t.diagnostic(`native backup: ${ended.status}: ${ended.summary}`);
  assert.deepEqual(
    [ended.status, ended.summary, ended.error],
    [
      'Backup complete',
      'The last saved graph and all its attachments were copied and verified in a new folder. Unsaved edits are not included. Import this folder to restore it.',
      false,
    ],
  );
  const seen = await statusesSeen();
  assert.ok(seen.some((entry) => entry.text === 'Finishing verified backup…' && entry.value === entry.max), JSON.stringify(seen));
  assert.ok(ended.location.startsWith(folder), ended.location);
  assert.ok((await stat(join(ended.location, 'graph.json'))).isFile());
  assert.equal(ended.inert, false);
  assert.deepEqual(problems, []);
});

test('the AI starter shows the whole prompt and copies it, or selects it when the clipboard refuses', { skip, timeout: 60_000 }, async () => {
  await tab.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  await tab.click('[data-action="new-graph"]');
  await tab.click('#editor-dialog [data-action="ai-starter"]');
  await tab.waitForSelector('#ai-starter-prompt');
  const shown = await tab.evaluate(() => {
    const area = document.getElementById('ai-starter-prompt');
    const body = document.getElementById('dialog-body');
    return {
      kicker: body.querySelector('.detail-kicker').textContent,
      heading: body.querySelector('h2').textContent,
      steps: [...body.querySelectorAll('ol li')].map((item) => item.textContent),
      label: area.closest('label').querySelector('span').textContent,
      attributes: [area.readOnly, area.rows, area.spellcheck],
      value: area.value,
      status: document.getElementById('ai-copy-status').textContent,
    };
  });
  assert.deepEqual(
    { ...shown, value: undefined },
    {
      kicker: 'GRAPH / AI STARTER',
      heading: 'Start with AI',
      steps: [
        'Copy the prompt below. It includes the schema and a fictional example.',
        'Paste it into your AI, replace the brief placeholders, and add your source material.',
        'Save the result as graph.json in a new folder. Include assets/ only if real attachment files were supplied. Extract ZIPs first.',
        'Close this dialog, choose Import graph, and select that folder. Once the graph opens, explore and edit.',
      ],
      label: 'Starter prompt, schema, and example',
      attributes: [true, 9, false],
      value: undefined,
      status: '',
    },
  );
  assert.equal(shown.value, aiPrompt);
  assert.match(shown.value, /\n\nVANTREL GRAPH JSON SCHEMA\n\n\{\n {2}"\$schema"/);
  await tab.screenshot({ path: '/tmp/ai-starter.png' });

  await tab.click('#editor-dialog [data-action="copy-ai-prompt"]');
  await waitFor(async () => (await tab.textContent('#ai-copy-status')) !== '', 'the copy status');
  assert.equal(await tab.textContent('#ai-copy-status'), 'Copied. Paste into your AI and replace the brief placeholders.');
  assert.equal(await tab.evaluate(() => navigator.clipboard.readText()), aiPrompt);

  await tab.evaluate(() => {
    Object.defineProperty(navigator.clipboard, 'writeText', { value: () => Promise.reject(new DOMException('Refused', 'NotAllowedError')) });
  });
  await tab.click('#editor-dialog [data-action="copy-ai-prompt"]');
  await waitFor(async () => (await tab.textContent('#ai-copy-status')).startsWith('Clipboard'), 'the refusal status');
  const selected = await tab.evaluate(() => {
    const area = document.getElementById('ai-starter-prompt');
    return [document.activeElement === area, area.selectionStart, area.selectionEnd === area.value.length];
  });
  assert.deepEqual(selected, [true, 0, true]);
  assert.equal(await tab.textContent('#ai-copy-status'), 'Clipboard access is unavailable. The complete prompt is selected; press Ctrl+C or ⌘C to copy.');
  await tab.click('#editor-dialog [data-action="close-dialog"]');
  assert.deepEqual(problems, []);
});
