// The two native exports driven through the test host as the studio drives them, on the built-in
// example: the presentation ZIP (read here entry by entry, unpacked, and its viewer page opened
// from file:// in Chromium) and the editable backup folder (compared file by file with the
// library's record and the example's files), with the progress events the page listens to.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { launchBrowser, openOffline, paths, skip, startHost, storedRecord, temporaryFolder, waitFor } from './harness.mjs';
import { storedEntries, unpackEntries } from './stored-zip.mjs';

let host;
let browser;
let out;
let opened;

/** Collects the host's events (server-sent) from the moment the stream is open until stop(). */
async function listen() {
  const seen = [];
  const controller = new AbortController();
  const response = await fetch(host.url('/events'), { signal: controller.signal });
  const done = (async () => {
    const decoder = new TextDecoder();
    let text = '';
    try {
      for await (const chunk of response.body) {
        text += decoder.decode(chunk, { stream: true });
        let split;
        while ((split = text.indexOf('\n\n')) >= 0) {
          const record = text.slice(0, split);
          text = text.slice(split + 2);
          const data = /^data: (.*)$/m.exec(record);
          const message = data ? JSON.parse(data[1]) : null;
          if (typeof message?.event === 'string') seen.push({ event: message.event, payload: message.payload });
        }
      }
    } catch {
      // aborted
    }
  })();
  return {
    seen,
    async stop() {
      controller.abort();
      await done;
    },
  };
}

async function invoke(command, args) {
  const answer = await host.request('POST', `/invoke/${command}`, args);
  assert.equal(answer.status, 200, `${command}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

before(async () => {
  if (skip) return;
  host = await startHost({ assets: paths.distDesktop });
  browser = await launchBrowser();
  out = await temporaryFolder('exports');
  opened = await invoke('restore_project', {});
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test('the presentation ZIP holds the filled viewer page and every file, and the page shows the graph offline', { skip }, async () => {
  const destination = join(out, 'Point light.zip');
  assert.equal((await host.request('POST', '/test/dialog', { save: destination })).status, 204);
  const events = await listen();
  const written = await invoke('export_presentation', { session: opened.session, revision: opened.revision, name: 'Point light', job: 'p1' });
  assert.equal(written, true);
  // Events travel on their own stream: the last one may come after the reply.
  await waitFor(() => events.seen.some((item) => item.payload.committing), 'the last report');
  await events.stop();

  const document = opened.graph;
  const entries = storedEntries(await readFile(destination));
  assert.deepEqual(
    entries.map((entry) => entry.name),
    ['Point light/', 'Point light/assets/', 'Point light/Point light.html', ...document.attachments.map((a) => `Point light/${a.path}`)],
  );
  for (const entry of entries) {
    assert.equal(entry.method, 0, entry.name);
    assert.deepEqual([entry.date, entry.time], [0x21, 0], entry.name);
    assert.equal(entry.mode, entry.name.endsWith('/') ? 0o40755 : 0o100644, entry.name);
  }
  for (const [index, attachment] of document.attachments.entries()) {
    assert.ok(entries[index + 3].data.equals(await readFile(join(paths.example, attachment.path))), attachment.path);
  }

  const progress = events.seen.filter((item) => item.event === 'presentation-export-progress').map((item) => item.payload);
  assert.ok(progress.length > 2);
  assert.deepEqual(progress.at(-2).file, 'Verifying ZIP checksums\u2026');
  assert.deepEqual(progress.at(-1), { completed: progress.at(-1).total, total: progress.at(-1).total, file: 'Publishing verified ZIP\u2026', finishing: false, committing: true });

  // Unpacked as a recipient would, the page opens from file:// and loads nothing from outside.
  const unpacked = join(out, 'unpacked');
  await unpackEntries(entries, unpacked);
  const { tab, errors, outside } = await openOffline(browser, join(unpacked, 'Point light', 'Point light.html'));
  assert.equal(await tab.title(), document.graph.title);
  await waitFor(() => tab.evaluate(() => document.querySelectorAll('#graph-svg .graph-node').length >= 24), 'the nodes');
  assert.equal(await tab.textContent('#case-title'), document.graph.title);
  await tab.waitForTimeout(500);
  await tab.screenshot({ path: '/tmp/export-shots/viewer-from-zip.png' });
  assert.deepEqual(errors, []);
  assert.deepEqual(outside, []);
  await tab.close();
});

test('the editable backup folder holds the saved document and every file byte for byte', { skip }, async () => {
  const chosen = join(out, 'backups');
  await mkdir(chosen);
  assert.equal((await host.request('POST', '/test/dialog', { folder: chosen })).status, 204);
  const events = await listen();
  const folder = await invoke('export_editable', { session: opened.session, revision: opened.revision, job: 'b1' });
  await waitFor(() => events.seen.some((item) => item.payload.progress?.committing), 'the last report');
  await events.stop();

  assert.equal(dirname(folder), chosen);
  assert.match(folder.slice(chosen.length + 1), /^Graph-The night the Point light went dark - Editable-[A-Za-z0-9]{6}$/);
  const record = await storedRecord(host);
  assert.deepEqual(JSON.parse(await readFile(join(folder, 'graph.json'), 'utf8')), record.graph);
  for (const attachment of record.graph.attachments) {
    assert.ok((await readFile(join(folder, attachment.path))).equals(await readFile(join(paths.example, attachment.path))), attachment.path);
  }
  assert.deepEqual((await readdir(folder)).sort(), ['assets', 'graph.json']);

  const progress = events.seen.filter((item) => item.event === 'editable-backup-progress');
  assert.ok(progress.every((item) => item.payload.job === 'b1'));
  assert.equal(progress[0].payload.progress.file, 'Preparing backup\u2026');
  assert.equal(progress.at(-1).payload.progress.file, 'Finishing verified backup\u2026');
});
