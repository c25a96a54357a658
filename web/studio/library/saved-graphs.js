// The "Saved graphs" dialog and its flows: listing the library, opening a saved graph, and
// deleting one after a confirmation. The screens are built into `#dialog-body` of the general
// dialog `#editor-dialog`.

import { mixedText } from '../../shared/mixed-text.js';
import { newGraph } from '../../shared/model.js';
import { focusFirst } from '../../shared/view/focus-return.js';
import { graphErrorText, validateGraph } from '../../shared/validation.js';
import { loadGraph } from '../load-graph.js';
import { setInert } from '../studio-state.js';
import { runGuarded } from './run-guarded.js';
import { deleteConfirmationHtml, savedGraphsHtml } from './screens-markup.js';

const recoveryNoticeMs = 15_000;

function messageOf(error) {
  return error?.message ?? String(error);
}

function pageOf(app) {
  return app.page ?? globalThis.document;
}

/** The general dialog and its body. */
export function editorDialog(app) {
  const page = pageOf(app);
  return { dialog: page.getElementById('editor-dialog'), body: page.getElementById('dialog-body') };
}

/**
 * Shows the library's graphs (saving unsaved edits first, whatever that save answers). A
 * presentation started while the library answers wins: the list is not shown over the player,
 * whose controls it would cover and whose mode ignores its clicks.
 */
export async function openSavedGraphs(app) {
  const { studio, bridge, view } = app;
  try {
    if (studio.isDirty) await app.autosave.flush();
    const list = await bridge.listGraphs();
    if (view.state.presentationMode) return;
    studio.savedGraphList = list;
    studio.pendingDeletion = null;
    const { dialog, body } = editorDialog(app);
    body.innerHTML = savedGraphsHtml(list, bridge.storageLabel);
    if (!dialog.open) dialog.showModal();
  } catch (error) {
    view.notify(`Could not list local graphs: ${messageOf(error)}`, true);
  }
}

/**
 * Opens the saved graph `id` in place of the open one. An edit that reaches the open graph while
 * the library answers wins: the answer is dropped and the edited graph saved at once.
 */
export async function openLocalGraph(app, id) {
  const { studio, bridge, view } = app;
  if (!id) return;
  try {
    await runGuarded(app, async () => {
      const mark = studio.changeCount;
      const answer = await bridge.openGraph(id);
      if (studio.changeCount !== mark) {
        await app.autosave.flush({ force: true });
        return;
      }
      // Declining the recovery question answers null; the list stays as it is.
      if (answer === null) return;
      const messages = validateGraph(answer.graph);
      if (messages.length > 0) throw new Error(graphErrorText(messages));
      editorDialog(app).dialog.close();
      loadGraph(app, answer.graph, answer.assets, false, pageOf(app));
      if (answer.recovery) view.notify(answer.recovery, false, recoveryNoticeMs);
      else view.notify(mixedText`Opened ${answer.graph.graph.title}.`);
    });
  } catch (error) {
    view.notify(`Could not open saved graph: ${messageOf(error)}`, true);
  }
}

/**
 * Leaves the delete question for the list, the focus on the "Delete" button of the graph it asked
 * about (or else on the dialog's close button).
 */
export async function cancelDeleteGraph(app) {
  const id = app.studio.pendingDeletion?.id;
  await openSavedGraphs(app);
  const { dialog } = editorDialog(app);
  if (!dialog.open) return;
  const escape = (pageOf(app).defaultView ?? globalThis).CSS.escape;
  const row = id === undefined ? null : dialog.querySelector(`[data-action="delete-local-graph"][data-id="${escape(id)}"]`);
  focusFirst(pageOf(app), [row, dialog.querySelector('.close-dialog')]);
}

/** Asks before deleting the listed graph `id`. */
export function confirmDeleteGraph(app, id) {
  const { studio, bridge, view } = app;
  const entry = studio.savedGraphList.find((candidate) => candidate.id === id);
  if (!entry || studio.deleting) return;
  studio.pendingDeletion = entry;
  const { body } = editorDialog(app);
  body.innerHTML = deleteConfirmationHtml(entry, bridge.storageLabel, entry.id === view.state.graph.graph.id);
  body.querySelector('[data-action="cancel-delete-graph"]')?.focus();
}

/**
 * Deletes the graph awaiting confirmation. Deleting the open graph leaves a new blank graph in
 * its place that counts as saved. The list is shown again afterwards; a failure stays on the
 * confirmation with its message.
 */
export async function deleteSavedGraph(app) {
  const { studio, bridge, view } = app;
  const entry = studio.pendingDeletion;
  if (!entry || studio.deleting || studio.busy || studio.exporting || studio.appInert) return;
  const { dialog } = editorDialog(app);
  studio.deleting = true;
  studio.busy = true;
  dialog.inert = true;
  setInert(studio, true, app.page);
  try {
    // Waits for a write in flight, so no save reaches the library after the deletion.
    await app.autosave.pause();
    await bridge.deleteGraph(entry.id);
    if (entry.id === view.state.graph.graph.id) {
      app.ops.closeDetails();
      loadGraph(app, newGraph(), new Map(), false, pageOf(app));
      app.autosave.reset();
    }
    await openSavedGraphs(app);
    view.notify(mixedText`Deleted ${entry.title}.`);
  } catch (error) {
    const text = `Could not delete saved graph: ${messageOf(error)}`;
    const line = pageOf(app).getElementById('delete-graph-error');
    if (line) line.textContent = text;
    view.notify(text, true);
  } finally {
    studio.deleting = false;
    studio.busy = false;
    setInert(studio, false, app.page);
    dialog.inert = false;
    app.autosave.resume();
    (dialog.querySelector('[data-action="cancel-delete-graph"]') ?? dialog.querySelector('.close-dialog'))?.focus();
  }
}
