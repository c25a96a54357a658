// The studio's bridge against the real command layer: the bridge module is bundled at test time
// and runs in a page of the test host, so saves, listing, opening and the close protocol go through
// the page-side shell object, HTTP and the native commands.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { launchBrowser, newPage, paths, skip, startHost, temporaryFolder } from './harness.mjs';
import { documentAttachment, exampleAttachments, firstOfType, graphWith } from './example.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let assets;
let host;
let browser;
let tab;

before(async () => {
  if (skip) return;
  assets = await temporaryFolder('bridge');
  await build({
    entryPoints: [join(here, 'bridge-page.mjs')],
    bundle: true,
    format: 'iife',
    target: 'chrome120',
    outfile: join(assets, 'bridge-page.js'),
    logLevel: 'silent',
  });
  await writeFile(
    join(assets, 'bridge.html'),
    '<!doctype html><html><head><meta charset="utf-8"><title>Bridge</title><script src="bridge-page.js"></script></head><body></body></html>',
  );
  host = await startHost({ assets });
  browser = await launchBrowser({ home: host.home });
  tab = await newPage(browser);
  const problems = [];
  tab.on('pageerror', (error) => problems.push(error.message));
  await tab.goto(host.url('/bridge.html'));
  assert.equal(await tab.evaluate(() => typeof globalThis.bridgeTest?.bridge), 'object', problems.join('\n'));
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (assets) await rm(assets, { recursive: true, force: true });
});

async function waitFor(check, what, ms = 10_000) {
  const started = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('a new graph is saved, saved again with its session, listed and reopened', { skip, timeout: 60_000 }, async () => {
  const image = documentAttachment(firstOfType(await exampleAttachments(paths.example), 'image/jpeg'), 'photo');
  const graph = graphWith('graph-bridge-saves', 'Bridge graph', [image]);
  const result = await tab.evaluate(
    async ({ graph, image }) => {
      const { bridge, calls } = globalThis.bridgeTest;
      // A graph begun from the built-in example: its file is a built-in record until saved.
      const assets = new Map([[image.path, bridge.demoAsset(image)]]);
      await bridge.saveGraph(graph, assets);
      const first = calls.at(-1);
      const renamed = { ...graph, graph: { ...graph.graph, title: 'Bridge graph, second save' } };
      await bridge.saveGraph(renamed, assets);
      const second = calls.at(-1);
      const listed = await bridge.listGraphs();
      const opened = await bridge.openGraph(graph.graph.id);
      const record = opened.assets.get(image.path);
      const picture = new Image();
      picture.src = bridge.assetURL(record);
      await picture.decode();
      return {
        first: { command: first.command, ...first.args, graph: undefined, replied: first.reply.session },
        second: { command: second.command, ...second.args, graph: undefined, replied: second.reply.revision },
        listed: listed.map((entry) => entry.id),
        opened: { title: opened.graph.graph.title, recovery: opened.recovery, session: record.session, token: record.token },
        naturalWidth: picture.naturalWidth,
      };
    },
    { graph, image },
  );

  const { first, second, opened } = result;
  assert.equal(first.command, 'save_project');
  assert.equal(first.session, null);
  assert.equal(first.revision, null);
  assert.deepEqual(first.references, { photo: `builtin:${image.path}` });
  assert.match(first.replied, uuid);

  assert.equal(second.session, first.replied);
  assert.equal(second.revision, 1);
  assert.match(second.references.photo, uuid, 'a later save names the stored copy by its token');
  assert.equal(second.replied, 2);

  assert.ok(result.listed.includes('graph-bridge-saves'), JSON.stringify(result.listed));
  assert.equal(opened.title, 'Bridge graph, second save');
  assert.equal(opened.recovery, null);
  assert.match(opened.session, uuid);
  assert.notEqual(opened.session, first.replied, 'opening starts a new session');
  assert.ok(result.naturalWidth > 0, 'the reopened image loads from its asset URL');
});

test('a save with a stale revision is refused with the native message', { skip, timeout: 60_000 }, async () => {
  const graph = graphWith('graph-bridge-stale', 'Stale graph', []);
  const result = await tab.evaluate(async (graph) => {
    const { bridge, calls, shell } = globalThis.bridgeTest;
    await bridge.saveGraph(graph, new Map());
    const { session, revision } = calls.at(-1).reply;
    // Another writer saves this revision first, as a second window on the same session would.
    const ahead = await shell.invoke('save_project', { graph, session, revision, references: {} });
    const outcome = {};
    try {
      await bridge.saveGraph(graph, new Map());
      outcome.bridge = 'saved';
    } catch (error) {
      outcome.bridge = { isError: error instanceof Error, message: error.message, sent: calls.at(-1).args.revision };
    }
    try {
      await shell.invoke('save_project', { graph, session, revision, references: {} });
      outcome.shell = 'saved';
    } catch (reason) {
      outcome.shell = reason;
    }
    return { revision, ahead: ahead.revision, ...outcome };
  }, graph);

  assert.equal(result.ahead, result.revision + 1);
  assert.deepEqual(result.bridge, { isError: true, message: 'Stale project revision. Reopen before saving.', sent: result.revision });
  assert.equal(result.shell, 'Stale project revision. Reopen before saving.', 'the shell rejects with the message string');
});

test('a name outside the command table is refused by the host', { skip, timeout: 30_000 }, async () => {
  const reason = await tab.evaluate(() => globalThis.bridgeTest.shell.invoke('read_file', { path: '/etc/passwd' }).catch((reason) => reason));
  assert.equal(reason, 'Command read_file is not allowed by the capability editor.');
});

test('two quick close requests run the close handler once', { skip, timeout: 60_000 }, async () => {
  await tab.evaluate(async () => {
    const { bridge, shell } = globalThis.bridgeTest;
    const close = (globalThis.closeTest = { heard: 0, runs: 0 });
    await shell.listen('native-close-requested', () => {
      close.heard += 1;
    });
    await bridge.protectClose(async () => {
      close.runs += 1;
      // Decide only once both requests have arrived, so the second comes while this one runs.
      const started = performance.now();
      while (close.heard < 2 && performance.now() - started < 10_000) await new Promise((resolve) => setTimeout(resolve, 20));
      return true;
    });
  });
  const emit = () => host.request('POST', '/test/emit', { event: 'native-close-requested', payload: null });
  const destroyed = async () => (await host.request('GET', '/test/window')).value.destroyed;

  const answers = await Promise.all([emit(), emit()]);
  assert.deepEqual(answers.map((answer) => answer.status), [204, 204]);
  await waitFor(async () => (await destroyed()) === 1, 'the window to be destroyed');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await tab.evaluate(() => globalThis.closeTest), { heard: 2, runs: 1 });
  assert.equal(await destroyed(), 1);

  // The handler has finished, so the next request is decided again.
  await emit();
  await waitFor(async () => (await destroyed()) === 2, 'the second destruction');
  assert.deepEqual(await tab.evaluate(() => globalThis.closeTest), { heard: 3, runs: 2 });
});
