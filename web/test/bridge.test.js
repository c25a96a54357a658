import { test } from 'node:test';
import assert from 'node:assert/strict';

import { adopt, assetURL, builtinAsset, createNativeBridge, demoAsset, saveReferences } from '../studio/bridge.js';
import { newGraph } from '../shared/model.js';

// A stand-in for the shell's page-side object. Each command is answered by a function of its
// arguments; throwing a string (or returning a rejected promise) is a native rejection.
function fakeShell(answers = {}) {
  const listeners = new Map();
  const shell = {
    calls: [],
    destroyed: 0,
    async invoke(command, args) {
      shell.calls.push([command, args]);
      if (!answers[command]) throw `No answer for ${command}.`;
      return answers[command](args);
    },
    assetURL: (session, token) => `http://127.0.0.1:4100/${session}/${token}`,
    async listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      return () => listeners.get(name).delete(handler);
    },
    async destroyWindow() {
      shell.destroyed += 1;
    },
    emit(name, payload = null) {
      return [...(listeners.get(name) ?? [])].map((handler) => handler(payload));
    },
    listening: (name) => listeners.get(name)?.size ?? 0,
    sent: (command) => shell.calls.filter(([name]) => name === command).map(([, args]) => args),
  };
  return shell;
}

const helpers = {
  presentationName: (title) => `${title} - Presentation`,
  checkPortablePaths() {},
};

function bridgeOver(answers, options = helpers) {
  const shell = fakeShell(answers);
  return { shell, bridge: createNativeBridge(shell, options) };
}

function graphWith(attachments, title = 'Harbour') {
  const graph = newGraph(title);
  graph.attachments = attachments;
  return graph;
}

const image = { id: 'a-image', path: 'assets/images/harbour.jpg', name: 'harbour.jpg', mime: 'image/jpeg', source: '' };
const audio = { id: 'a-audio', path: 'assets/audio/talk.wav', name: 'talk.wav', mime: 'audio/wav', source: '', transcriptId: 'a-text' };
const audioAgain = { ...audio, id: 'a-audio-2', path: 'assets/audio/talk-2.wav' };
const transcriptFile = { id: 'a-text', path: 'assets/audio/talk.json', name: 'talk.json', mime: 'application/json', source: '' };

// The Opened reply the library gives for a graph: one Asset per attachment, tokens derived
// from the path so that tests can predict them.
function opened(graph, revision, session = 'session-1', extra = {}) {
  return {
    graph,
    revision,
    session,
    assets: graph.attachments.map((a) => ({ token: `token:${a.path}`, session, path: a.path, name: a.name, mime: a.mime, size: 10 })),
    ...extra,
  };
}

const transcriptText = JSON.stringify({
  format: 'ulmarod.audio-transcript',
  schemaVersion: 1,
  timeUnit: 'milliseconds',
  audio: { file: 'talk.wav' },
  durationMs: 10,
  passages: [],
});

test('the bridge refuses a shell without the four operations and lacking export helpers', () => {
  const { invoke, assetURL: url, listen, destroyWindow } = fakeShell();
  assert.throws(() => createNativeBridge({ invoke, assetURL: url, listen }, helpers), /destroyWindow/);
  assert.throws(() => createNativeBridge({ invoke, assetURL: url, listen, destroyWindow }, {}), /presentationName/);
});

test('plain members pass commands through and turn rejections into errors', async () => {
  const list = [{ id: 'g1' }];
  const failure = new Error('kept as it is');
  const { shell, bridge } = bridgeOver({
    list_projects: () => list,
    delete_project: () => { throw 'Graph is already deleted.'; },
    restore_project: () => Promise.reject(failure),
  });
  assert.deepEqual(Object.keys(bridge), [
    'native', 'demoAsset', 'storageLabel', 'canRestore', 'listGraphs', 'deleteGraph', 'restoreGraph', 'openGraph',
    'importGraph', 'readText', 'assetURL', 'saveGraph', 'pickAttachments', 'exportBackup', 'exportPresentation', 'protectClose',
  ]);
  assert.equal(bridge.native, true);
  assert.equal(bridge.storageLabel, 'on this computer');
  assert.equal(bridge.canRestore(), true);
  assert.equal(await bridge.listGraphs(), list);
  assert.deepEqual(shell.calls[0], ['list_projects', {}]);
  await assert.rejects(bridge.deleteGraph('g1'), (error) => error instanceof Error && error.message === 'Graph is already deleted.');
  await assert.rejects(bridge.restoreGraph(), (error) => error === failure);
  await assert.rejects(bridge.openGraph('g2'), { message: 'No answer for open_project.' });
});

test('opening adopts the reply: validated graph, native asset records, recovery notice', async () => {
  const graph = graphWith([image, transcriptFile]);
  const { shell, bridge } = bridgeOver({
    open_project: () => opened(graph, 4, 'session-1', { recovery: 'Recovered revision 3.' }),
    import_project: () => opened(graph, 5, 'session-2', { recovery: '' }),
    read_transcript: ({ token }) => `text of ${token}`,
  });
  const result = await bridge.openGraph(graph.graph.id);
  assert.deepEqual(shell.calls[0], ['open_project', { id: graph.graph.id }]);
  assert.equal(result.graph, graph);
  assert.equal(result.recovery, 'Recovered revision 3.');
  const record = result.assets.get(transcriptFile.path);
  assert.ok(Object.isFrozen(record));
  assert.deepEqual({ ...record, text: undefined }, {
    token: `token:${transcriptFile.path}`, session: 'session-1', path: transcriptFile.path, name: 'talk.json',
    mime: 'application/json', size: 10, native: true, type: 'application/json', text: undefined,
  });
  assert.equal(await record.text(), `text of token:${transcriptFile.path}`);
  assert.deepEqual(shell.sent('read_transcript'), [{ session: 'session-1', token: `token:${transcriptFile.path}` }]);

  assert.equal((await bridge.importGraph()).recovery, null, 'an empty notice is no notice');
});

test('adopt leaves the session table alone when the graph fails validation or is null', () => {
  const sessions = new Map();
  const graph = graphWith([image]);
  adopt(sessions, opened(graph, 2), () => {});
  const entry = sessions.get(graph.graph.id);
  assert.equal(entry.revision, 2);

  const broken = structuredClone(graph);
  broken.nodeTypes = [1, 2, 3, 4, 5, 6].map((n) => ({ id: `t${n}`, label: 'T', color: 'red', shape: 'circle' }));
  assert.throws(() => adopt(sessions, opened(broken, 3, 'session-2'), () => {}), {
    message: 'Invalid node type: t1. Invalid node type: t2. Invalid node type: t3. Invalid node type: t4.',
  });
  assert.equal(sessions.get(graph.graph.id), entry);
  assert.equal(adopt(sessions, null, () => {}), null);
  assert.equal(sessions.size, 1);

  // The studio's copy of the asset map is its own: adding to it does not reach the table.
  const result = adopt(sessions, opened(graph, 3), () => {});
  result.assets.set('assets/new.png', builtinAsset('assets/new.png', 'image/png'));
  assert.equal(sessions.get(graph.graph.id).assets.has('assets/new.png'), false);
});

test('a refused reply keeps the earlier session for the next save, as does a declined recovery', async () => {
  const graph = graphWith([]);
  const broken = { ...graph, schemaVersion: '1' };
  let reply = opened(graph, 7);
  const { shell, bridge } = bridgeOver({ open_project: () => reply, save_project: () => opened(graph, 8) });
  await bridge.openGraph(graph.graph.id);
  reply = opened(broken, 9, 'session-9');
  await assert.rejects(bridge.openGraph(graph.graph.id), { message: 'Unsupported or missing graph schema version.' });
  reply = null;
  assert.equal(await bridge.openGraph(graph.graph.id), null);
  await bridge.saveGraph(graph, new Map());
  assert.deepEqual(shell.sent('save_project')[0], { graph, references: {}, session: 'session-1', revision: 7 });
});

test('saving refers to built-in files by path first and by the stored copies afterwards', async () => {
  const graph = graphWith([image, transcriptFile]);
  const studioAssets = new Map(graph.attachments.map((a) => [a.path, demoAsset(a)]));
  let revision = 0;
  const { shell, bridge } = bridgeOver({ save_project: () => opened(graph, ++revision) });

  await bridge.saveGraph(graph, studioAssets);
  await bridge.saveGraph(graph, studioAssets);
  const [first, second] = shell.sent('save_project');
  assert.equal(first.graph, graph);
  assert.deepEqual(first, {
    graph,
    references: { 'a-image': `builtin:${image.path}`, 'a-text': `builtin:${transcriptFile.path}` },
    session: null,
    revision: null,
  });
  assert.deepEqual(second, {
    graph,
    references: { 'a-image': `token:${image.path}`, 'a-text': `token:${transcriptFile.path}` },
    session: 'session-1',
    revision: 1,
  });
});

test('saveReferences: each kind of record, and a missing one', () => {
  const picked = { id: 'a-picked', path: 'assets/picked.pdf', name: 'Report.pdf', mime: 'application/pdf', source: '' };
  const graph = graphWith([image, picked]);
  const entry = { session: 's', revision: 1, assets: new Map() };
  const pickedRecord = { native: true, token: 'tok-picked', path: '' };
  const cases = [
    ['built-in without a stored copy', [demoAsset(image), pickedRecord], { 'a-image': `builtin:${image.path}`, 'a-picked': 'tok-picked' }],
    ['native token of the record', [{ native: true, token: 'tok-image' }, pickedRecord], { 'a-image': 'tok-image', 'a-picked': 'tok-picked' }],
    ['no record', [demoAsset(image), undefined], 'Select Report.pdf again with the attachment picker.'],
    ['record that is not native', [demoAsset(image), { token: 'tok' }], 'Select Report.pdf again with the attachment picker.'],
    ['built-in record of another path', [builtinAsset('assets/other.jpg', 'image/jpeg'), pickedRecord], 'Select harbour.jpg again with the attachment picker.'],
  ];
  for (const [name, [imageRecord, pickedRecordOrNone], expected] of cases) {
    const assets = new Map([[image.path, imageRecord], [picked.path, pickedRecordOrNone]]);
    if (typeof expected === 'string') assert.throws(() => saveReferences(graph, assets, entry), { message: expected }, name);
    else assert.deepEqual(saveReferences(graph, assets, entry), expected, name);
  }
});

test('saveGraph sends nothing when an attachment has no file', async () => {
  const { shell, bridge } = bridgeOver({ save_project: () => assert.fail('must not be sent') });
  await assert.rejects(bridge.saveGraph(graphWith([image]), new Map()), { message: 'Select harbour.jpg again with the attachment picker.' });
  assert.equal(shell.calls.length, 0);
});

test('assetURL gives built-in, stored and no URLs', () => {
  const { bridge } = bridgeOver({});
  const stored = { native: true, session: 'a/b', token: 'has blank', path: 'assets/x.png' };
  assert.equal(bridge.assetURL(stored), 'http://127.0.0.1:4100/a%2Fb/has%20blank');
  assert.equal(bridge.assetURL(demoAsset(image)), 'builtin/assets/images/harbour.jpg');
  for (const other of [undefined, null, {}, { token: 'x', session: 'y' }]) assert.equal(bridge.assetURL(other), null);
  assert.equal(assetURL({ assetURL: () => 'unused' }, { native: false }), null);
});

test('assetURL of a built-in file uses the shell\'s built-in URL when it offers one', () => {
  const desktop = { ...fakeShell(), builtinURL: (path) => `http://127.0.0.1:4100/builtin/${path}` };
  const cases = [
    ['an example file', 'assets/audio/nell-ardine-1958.mp3', 'http://127.0.0.1:4100/builtin/assets/audio/nell-ardine-1958.mp3', 'builtin/assets/audio/nell-ardine-1958.mp3'],
    ['segments encoded, slashes kept', 'assets/a b/c?d#e%.mp4', 'http://127.0.0.1:4100/builtin/assets/a%20b/c%3Fd%23e%25.mp4', 'builtin/assets/a b/c?d#e%.mp4'],
  ];
  for (const [name, path, withShell, without] of cases) {
    const record = builtinAsset(path, 'audio/mpeg');
    assert.equal(assetURL(desktop, record), withShell, name);
    assert.equal(createNativeBridge(desktop, helpers).assetURL(record), withShell, name);
    assert.equal(assetURL(fakeShell(), record), without, name);
    assert.equal(createNativeBridge(fakeShell(), helpers).assetURL(record), without, name);
  }
  // Stored files still take the attachment URL.
  const stored = { native: true, session: 's', token: 't', path: 'assets/x.png' };
  assert.equal(assetURL(desktop, stored), 'http://127.0.0.1:4100/s/t');
});

test('readText and pickAttachments need a stored record or a session', async () => {
  const graph = graphWith([]);
  const picked = [{ token: 't1', session: 'session-1', path: '', name: 'a.png', mime: 'image/png', size: 3 }];
  const { shell, bridge } = bridgeOver({
    open_project: () => opened(graph, 1),
    pick_attachments: () => picked,
    delete_project: () => null,
  });
  for (const record of [undefined, { token: 't', session: 's' }, demoAsset(transcriptFile)]) {
    await assert.rejects(bridge.readText(record), { message: 'Transcript is not in the project library.' });
  }
  await assert.rejects(bridge.pickAttachments(graph.graph.id), { message: 'Save this graph before attaching files.' });
  await bridge.openGraph(graph.graph.id);
  const [asset] = await bridge.pickAttachments(graph.graph.id);
  assert.deepEqual(shell.sent('pick_attachments'), [{ session: 'session-1' }]);
  assert.equal(asset.native, true);
  assert.equal(asset.type, 'image/png');
  assert.equal(await bridge.deleteGraph(graph.graph.id), undefined);
  await assert.rejects(bridge.pickAttachments(graph.graph.id), { message: 'Save this graph before attaching files.' });
});

// A native export call that the test finishes by hand.
function pending() {
  let settle;
  const promise = new Promise((resolve, reject) => { settle = { resolve, reject }; });
  return { promise, ...settle };
}

async function savedBridge(answers, graph = graphWith([])) {
  const made = bridgeOver({ open_project: () => opened(graph, 3), ...answers });
  await made.bridge.openGraph(graph.graph.id);
  return { ...made, graph };
}

const progress = (completed) => ({ completed, total: 10, file: 'assets/x', finishing: false, committing: false });
const tick = () => new Promise((resolve) => setImmediate(resolve));

test('a backup reports the progress of its own job and answers the folder', async () => {
  const { shell, bridge, graph } = await savedBridge({
    export_editable: ({ job }) => {
      assert.equal(shell.listening('editable-backup-progress'), 1, 'subscribed before the command');
      shell.emit('editable-backup-progress', { job, progress: progress(1) });
      shell.emit('editable-backup-progress', { job: 'another job', progress: progress(9) });
      shell.emit('editable-backup-progress', { job, progress: progress(10) });
      return '/backups/Harbour';
    },
  });
  const seen = [];
  await assert.rejects(bridge.exportBackup({ graphId: 'unknown', signal: new AbortController().signal, onProgress() {} }), {
    message: 'Save this graph once before backing it up.',
  });
  const result = await bridge.exportBackup({ graphId: graph.graph.id, signal: new AbortController().signal, onProgress: (p) => seen.push(p) });
  assert.deepEqual(result, { path: '/backups/Harbour' });
  assert.deepEqual(seen, [progress(1), progress(10)]);
  const [args] = shell.sent('export_editable');
  assert.deepEqual({ ...args, job: typeof args.job }, { session: 'session-1', revision: 3, job: 'string' });
  assert.match(args.job, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(shell.listening('editable-backup-progress'), 0, 'unsubscribed afterwards');
});

test('aborting a backup sends cancel_export for the abort and each later report, and ends in AbortError', async () => {
  const call = pending();
  const { shell, bridge, graph } = await savedBridge({
    export_editable: () => call.promise,
    cancel_export: () => { throw 'No export is running.'; },
  });
  const controller = new AbortController();
  const seen = [];
  const outcome = bridge.exportBackup({ graphId: graph.graph.id, signal: controller.signal, onProgress: (p) => seen.push(p) });
  await tick();
  const { job } = shell.sent('export_editable')[0];
  shell.emit('editable-backup-progress', { job, progress: progress(2) });
  controller.abort();
  controller.abort();
  assert.deepEqual(shell.sent('cancel_export'), [{ job }], 'the abort sends one cancel');
  shell.emit('editable-backup-progress', { job, progress: progress(3) });
  shell.emit('editable-backup-progress', { job: 'other', progress: progress(4) });
  assert.deepEqual(shell.sent('cancel_export'), [{ job }, { job }]);
  assert.deepEqual(seen, [progress(2)], 'reports after the abort are dropped');
  call.reject('Export cancelled.');
  await assert.rejects(outcome, (error) => error instanceof DOMException && error.name === 'AbortError' && error.message === 'Export cancelled.');
  assert.equal(shell.listening('editable-backup-progress'), 0);
});

test('backup endings: dialog cancelled, other failure, signal aborted before the command', async () => {
  let answer;
  const { shell, bridge, graph } = await savedBridge({ export_editable: () => answer() });
  const run = (signal = new AbortController().signal) => bridge.exportBackup({ graphId: graph.graph.id, signal, onProgress() {} });

  answer = () => null;
  await assert.rejects(run(), (error) => error.name === 'AbortError' && error.message === 'Export cancelled. No backup was created.');
  answer = () => { throw 'Another export is already running.'; };
  await assert.rejects(run(), (error) => error.name === 'Error' && error.message === 'Another export is already running.');

  const reason = new Error('stopped by the page');
  await assert.rejects(run(AbortSignal.abort(reason)), (error) => error === reason);
  assert.equal(shell.sent('export_editable').length, 2, 'an aborted signal sends no export');
  assert.equal(shell.sent('cancel_export').length, 0);
  assert.equal(shell.listening('editable-backup-progress'), 0);
});

test('a presentation export checks, reads each transcript once and passes every report on', async () => {
  const graph = graphWith([audio, audioAgain, transcriptFile, image], 'Harbour talk');
  const { shell, bridge } = await savedBridge({
    read_transcript: () => transcriptText,
    export_presentation: () => {
      shell.emit('presentation-export-progress', progress(5));
      shell.emit('presentation-export-progress', progress(10));
      return true;
    },
  }, graph);
  const assets = (await bridge.openGraph(graph.graph.id)).assets;
  const seen = [];
  const result = await bridge.exportPresentation({ graph, assets, signal: new AbortController().signal, onProgress: (p) => seen.push(p) });
  assert.deepEqual(result, { name: 'Harbour talk - Presentation' });
  assert.deepEqual(shell.sent('read_transcript'), [{ session: 'session-1', token: `token:${transcriptFile.path}` }]);
  const [args] = shell.sent('export_presentation');
  assert.deepEqual({ ...args, job: undefined }, { session: 'session-1', revision: 3, name: 'Harbour talk - Presentation', job: undefined });
  assert.deepEqual(seen, [progress(5), progress(10)]);
  assert.equal(shell.listening('presentation-export-progress'), 0);
});

test('a presentation export stops at its checks before sending anything', async () => {
  const graph = graphWith([audio, transcriptFile]);
  let transcript = '{"format":"other"}';
  const pathProblem = new Error('Attachment paths collide: assets/a and assets/A');
  let portable = () => {};
  const { shell, bridge } = await savedBridge({ read_transcript: () => transcript, export_presentation: () => assert.fail('sent') }, graph);
  const options = { ...helpers, checkPortablePaths: (attachments) => portable(attachments) };
  const other = createNativeBridge(shell, options);
  const request = (extra) => ({ graph, assets: new Map(), signal: new AbortController().signal, onProgress() {}, ...extra });

  await assert.rejects(other.exportPresentation(request({ graph: { ...graph, nodes: 'none' } })), { message: 'nodes must be a list.' });
  portable = () => { throw pathProblem; };
  await assert.rejects(other.exportPresentation(request()), (error) => error === pathProblem);
  portable = () => {};
  await assert.rejects(other.exportPresentation(request()), { message: 'Save the graph before exporting.' });

  const { assets } = await bridge.openGraph(graph.graph.id);
  await assert.rejects(bridge.exportPresentation(request({ assets })), {
    message: 'Choose an Ulmarod audio transcript export (version 1, milliseconds).',
  });
  await assert.rejects(bridge.exportPresentation(request()), { message: 'Transcript is not in the project library.' });
  transcript = transcriptText;
  const reason = new Error('aborted');
  await assert.rejects(bridge.exportPresentation(request({ assets, signal: AbortSignal.abort(reason) })), (error) => error === reason);
  assert.equal(shell.sent('export_presentation').length, 0);
  assert.equal(shell.listening('presentation-export-progress'), 0);
});

test('a presentation export cancelled in its dialog or while it runs ends in AbortError', async () => {
  const call = pending();
  let answer = () => false;
  const { shell, bridge, graph } = await savedBridge({ export_presentation: () => answer(), cancel_export: () => null });
  const request = (signal, onProgress = () => {}) => ({ graph, assets: new Map(), signal, onProgress });

  await assert.rejects(bridge.exportPresentation(request(new AbortController().signal)),
    (error) => error.name === 'AbortError' && error.message === 'Export cancelled.');

  answer = () => call.promise;
  const controller = new AbortController();
  const seen = [];
  const outcome = bridge.exportPresentation(request(controller.signal, (p) => seen.push(p)));
  await tick();
  const { job } = shell.sent('export_presentation')[1];
  controller.abort();
  shell.emit('presentation-export-progress', progress(7));
  assert.deepEqual(shell.sent('cancel_export'), [{ job }, { job }]);
  assert.deepEqual(seen, [progress(7)], 'presentation reports are shown after the abort too');
  call.reject('Export cancelled.');
  await assert.rejects(outcome, (error) => error instanceof DOMException && error.name === 'AbortError');
  assert.equal(shell.listening('presentation-export-progress'), 0);
});

test('protectClose runs one handler at a time and destroys the window when it agrees', async () => {
  const { shell, bridge } = bridgeOver({});
  const decisions = [];
  let calls = 0;
  await bridge.protectClose(() => {
    calls += 1;
    const decision = pending();
    decisions.push(decision);
    return decision.promise;
  });
  assert.equal(shell.listening('native-close-requested'), 1, 'subscribed when the member resolves');

  const [first, second] = shell.emit('native-close-requested');
  shell.emit('native-close-requested');
  assert.equal(calls, 1, 'two quick requests run the handler once');
  decisions[0].resolve(false);
  await Promise.all([first, second]);
  assert.equal(shell.destroyed, 0);

  const failing = shell.emit('native-close-requested')[0];
  decisions[1].reject(new Error('flush failed'));
  await assert.rejects(failing, { message: 'flush failed' });

  const agreeing = shell.emit('native-close-requested')[0];
  assert.equal(calls, 3, 'a failed handling does not block the next request');
  decisions[2].resolve(true);
  await agreeing;
  assert.equal(shell.destroyed, 1);
});
