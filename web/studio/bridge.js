// The studio's one door to the native side. createNativeBridge builds the `bridge` object over the
// shell's page-side object; besides passing commands through it keeps, per graph, the session,
// revision and attachment records the native side handed out last, validates every graph that
// comes back, builds the attachment references of a save, runs the two exports with progress and
// cancellation, and installs the close handler.
// Offers: createNativeBridge, and its pieces storageLabel, adopt, saveReferences, nativeAsset,
// builtinAsset, demoAsset, assetURL, commandError, exportCancelled, protectClose.
//
// The shell object. The desktop shell injects it at document start, the browser test host an
// equivalent; both offer these four operations, the desktop shell also the optional fifth, and
// nothing else is used:
//
//   invoke(command, args) -> Promise
//     Runs the named native command with `args`, a plain JSON object (`{}` when the command takes
//     no arguments). Resolves with the command's reply as a JSON value (`null` included).
//     Rejects with the native message as a string; the bridge turns it into an Error.
//   assetURL(session, token) -> string
//     The URL under which the page loads a stored attachment file. Both arguments arrive already
//     percent-encoded as URI components; the shell only places them under its attachment origin
//     as "<origin>/<session>/<token>", e.g. http://127.0.0.1:PORT/SESSION/TOKEN on the desktop.
//   builtinURL(path) -> string (optional)
//     The URL under which the page loads a file of the built-in example. `path` is the file's
//     path in the example ("assets/..."), percent-encoded segment by segment; the shell places it
//     as "<origin>/builtin/<path>", e.g. http://127.0.0.1:PORT/builtin/assets/audio/tape.mp3 on the
//     desktop, whose media player cannot read the page's own scheme. Without it the page loads
//     the file from its own "builtin/" folder.
//   listen(eventName, handler) -> Promise<unlisten>
//     Subscribes to a native event, whichever target it was emitted to. Resolves once the
//     subscription is in place, with a function that ends it (its return value is ignored).
//     `handler(payload)` gets the event's JSON payload (`null` for an event without one); its
//     return value is ignored.
//     Rejects with a message string when the subscription cannot be made.
//   destroyWindow() -> Promise
//     Destroys the studio's window (raises no close request). Rejects with a message string.
//
// Export job ids come from crypto.randomUUID, which exists only in a secure context: the desktop
// shell registers its app scheme as secure, and the test host serves from loopback, which is.

import { graphErrorText, validateGraph } from '../shared/validation.js';
import { parseTranscript } from '../shared/transcript.js';

export const storageLabel = 'on this computer';

const backupProgressEvent = 'editable-backup-progress';
const presentationProgressEvent = 'presentation-export-progress';
const closeRequestEvent = 'native-close-requested';
const nativeCancelMessage = 'Export cancelled.';

/** A native rejection as an error: errors pass unchanged, anything else becomes its text. */
export function commandError(reason) {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/** The error by which a cancelled export ends: a DOM exception named "AbortError". */
export function exportCancelled(message) {
  return new DOMException(message, 'AbortError');
}

function checkedGraph(graph) {
  const messages = validateGraph(graph);
  if (messages.length) throw new Error(graphErrorText(messages));
  return graph;
}

/**
 * A frozen copy of a native Asset record ({token, session, path, name, mime, size}) marked
 * native, with `type` (= mime) and `text()`, which reads the stored file through `readText`.
 */
export function nativeAsset(asset, readText) {
  const record = { ...asset, native: true, type: asset.mime, text: () => readText(record) };
  return Object.freeze(record);
}

/** A file of the built-in example, shown from the page's own `builtin/` folder. */
export function builtinAsset(path, type) {
  return Object.freeze({ native: true, builtin: true, path, type });
}

/** The built-in record of a document attachment of the built-in example. */
export function demoAsset(attachment) {
  return builtinAsset(attachment.path, attachment.mime);
}

function isBuiltin(record) {
  return record?.builtin === true;
}

/**
 * Takes an `Opened` reply into the session table (a Map from graph id to {session, revision,
 * assets}) and answers {graph, assets, recovery}; a null reply answers null. A graph that fails
 * validation throws its first four messages and leaves the table as it was. The caller gets its
 * own copy of the asset map, so what the studio adds to it never reaches the table.
 */
export function adopt(sessions, reply, readText) {
  if (reply === null || reply === undefined) return null;
  const graph = checkedGraph(reply.graph);
  const assets = new Map();
  for (const asset of reply.assets) assets.set(asset.path, nativeAsset(asset, readText));
  sessions.set(graph.graph.id, Object.freeze({ session: reply.session, revision: reply.revision, assets }));
  const recovery = typeof reply.recovery === 'string' && reply.recovery !== '' ? reply.recovery : null;
  return { graph, assets: new Map(assets), recovery };
}

/**
 * The `references` of a save: attachment id -> token, in document order. `assets` is the
 * studio's map from path to asset record, `entry` the graph's session entry (absent before the
 * first save). A built-in file is named by the session's stored copy once there is one, and as
 * "builtin:" plus its path before; any other file by its own native token. An attachment with
 * neither cannot be saved, and nothing is sent.
 */
export function saveReferences(graph, assets, entry) {
  const attachments = Array.isArray(graph?.attachments) ? graph.attachments : [];
  const references = [];
  for (const attachment of attachments) {
    const record = assets?.get(attachment.path);
    const builtin = isBuiltin(record) && record.path === attachment.path;
    const token = builtin
      ? entry?.assets.get(attachment.path)?.token
      : record?.native === true ? record.token : undefined;
    if (typeof token === 'string') references.push([attachment.id, token]);
    else if (builtin) references.push([attachment.id, `builtin:${attachment.path}`]);
    else throw new Error(`Select ${attachment.name} again with the attachment picker.`);
  }
  // fromEntries defines own members, so no attachment id can reach the prototype.
  return Object.fromEntries(references);
}

/**
 * The URL under which the page loads a record's file: built-in files from the shell's built-in
 * URL when it offers one, else from the page's `builtin/` folder; stored files from the shell's
 * attachment origin; null for anything else.
 */
export function assetURL(shell, record) {
  if (isBuiltin(record)) {
    if (typeof shell.builtinURL !== 'function') return `builtin/${record.path}`;
    return shell.builtinURL(String(record.path).split('/').map(encodeURIComponent).join('/'));
  }
  if (record?.native === true) {
    return shell.assetURL(encodeURIComponent(record.session), encodeURIComponent(record.token));
  }
  return null;
}

/**
 * Runs `handler` on every native close request, one at a time: requests that arrive while a
 * handler is still deciding are ignored. When the handler answers true the window is destroyed.
 * Resolves once the subscription is in place; it lasts for the life of the page.
 */
export async function protectClose(shell, handler) {
  let running = false;
  const onRequest = async () => {
    if (running) return;
    running = true;
    try {
      if ((await handler()) === true) await shell.destroyWindow();
    } finally {
      running = false;
    }
  };
  try {
    await shell.listen(closeRequestEvent, onRequest);
  } catch (reason) {
    throw commandError(reason);
  }
}

// Ends a subscription without letting a failure to end it replace the export's own outcome.
function unsubscribe(unlisten) {
  try {
    Promise.resolve(unlisten()).catch(() => {});
  } catch {
    // the subscription is gone with the page at the latest
  }
}

/**
 * One export run: subscribes to its progress event, sends `cancel_export` when the signal aborts
 * (and whenever `onEvent` asks), runs the command and always tidies up. `onEvent(payload,
 * cancel)` sees every event. A native "Export cancelled." becomes an AbortError.
 */
async function runExport(context, { event, signal, onEvent, command, args }) {
  const { call, shell } = context;
  const cancel = () => {
    call('cancel_export', { job: args.job }).catch(() => {});
  };
  let unlisten;
  try {
    unlisten = await shell.listen(event, (payload) => onEvent(payload, cancel));
  } catch (error) {
    throw commandError(error);
  }
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    if (signal?.aborted) throw signal.reason;
    return await call(command, args);
  } catch (error) {
    if (error instanceof Error && error.message === nativeCancelMessage) {
      throw exportCancelled(nativeCancelMessage);
    }
    throw error;
  } finally {
    signal?.removeEventListener('abort', cancel);
    unsubscribe(unlisten);
  }
}

async function exportBackup(context, { graphId, signal, onProgress }) {
  const entry = context.sessions.get(graphId);
  if (!entry) throw new Error('Save this graph once before backing it up.');
  const job = crypto.randomUUID();
  const path = await runExport(context, {
    event: backupProgressEvent,
    signal,
    command: 'export_editable',
    // The last saved revision is what is backed up; unsaved edits are not part of it.
    args: { session: entry.session, revision: entry.revision, job },
    onEvent(payload, cancel) {
      if (payload?.job !== job) return;
      // The native side may not have seen the first cancel yet (it can arrive while its folder
      // dialog is still open), so every later report of this job repeats it.
      if (signal?.aborted) cancel();
      else onProgress?.(payload.progress);
    },
  });
  if (path === null) throw exportCancelled('Export cancelled. No backup was created.');
  return { path };
}

async function exportPresentation(context, { graph, assets, signal, onProgress }) {
  checkedGraph(graph);
  context.checkPortablePaths(graph.attachments);
  const entry = context.sessions.get(graph.graph.id);
  if (!entry) throw new Error('Save the graph before exporting.');
  // Every transcript goes into the presentation, so each is read and checked once beforehand.
  const handled = new Set();
  for (const attachment of graph.attachments) {
    if (signal?.aborted) throw signal.reason;
    const transcriptId = attachment.transcriptId;
    if (transcriptId === undefined || handled.has(transcriptId)) continue;
    const transcript = graph.attachments.find((item) => item.id === transcriptId);
    parseTranscript(await context.readText(assets?.get(transcript?.path)));
    handled.add(transcriptId);
  }
  if (signal?.aborted) throw signal.reason;
  const name = context.presentationName(graph.graph.title);
  const job = crypto.randomUUID();
  const written = await runExport(context, {
    event: presentationProgressEvent,
    signal,
    command: 'export_presentation',
    args: { session: entry.session, revision: entry.revision, name, job },
    // Presentation reports carry no job id; only one export runs at a time.
    onEvent(payload, cancel) {
      if (signal?.aborted) cancel();
      onProgress?.(payload);
    },
  });
  if (written === false) throw exportCancelled(nativeCancelMessage);
  return { name };
}

/**
 * Builds the studio's `bridge` over the shell object (see the contract above). `options`
 * supplies the presentation export's name rule and path check: { presentationName(title),
 * checkPortablePaths(attachments) }.
 */
export function createNativeBridge(shell, options = {}) {
  for (const operation of ['invoke', 'assetURL', 'listen', 'destroyWindow']) {
    if (typeof shell?.[operation] !== 'function') throw new TypeError(`The shell offers no ${operation} operation.`);
  }
  for (const helper of ['presentationName', 'checkPortablePaths']) {
    if (typeof options[helper] !== 'function') throw new TypeError(`The bridge needs ${helper}.`);
  }
  const sessions = new Map();

  async function call(command, args = {}) {
    try {
      return await shell.invoke(command, args);
    } catch (reason) {
      throw commandError(reason);
    }
  }

  async function readText(record) {
    // Built-in example files are not stored in the library and have no token to read them by.
    if (!record || record.native !== true || isBuiltin(record)) throw new Error('Transcript is not in the project library.');
    return call('read_transcript', { session: record.session, token: record.token });
  }

  const adoptReply = (reply) => adopt(sessions, reply, readText);
  const context = {
    call,
    shell,
    sessions,
    readText,
    presentationName: options.presentationName,
    checkPortablePaths: options.checkPortablePaths,
  };

  return Object.freeze({
    native: true,
    demoAsset,
    storageLabel,
    canRestore: () => true,
    listGraphs: () => call('list_projects'),
    async deleteGraph(id) {
      await call('delete_project', { id });
      sessions.delete(id);
    },
    restoreGraph: async () => adoptReply(await call('restore_project')),
    openGraph: async (id) => adoptReply(await call('open_project', { id })),
    importGraph: async () => adoptReply(await call('import_project')),
    readText,
    assetURL: (record) => assetURL(shell, record),
    async saveGraph(graph, assets) {
      const entry = sessions.get(graph?.graph?.id);
      const references = saveReferences(graph, assets, entry);
      const reply = await call('save_project', {
        graph,
        references,
        session: entry?.session || null,
        revision: entry ? entry.revision : null,
      });
      adoptReply(reply);
    },
    async pickAttachments(graphId) {
      const entry = sessions.get(graphId);
      if (!entry) throw new Error('Save this graph before attaching files.');
      const picked = await call('pick_attachments', { session: entry.session });
      return picked.map((asset) => nativeAsset(asset, readText));
    },
    exportBackup: (request) => exportBackup(context, request),
    exportPresentation: (request) => exportPresentation(context, request),
    protectClose: (handler) => protectClose(shell, handler),
  });
}
