// The studio page's script entry, bundled into app.js. Start-up, in order: the studio assembled
// (state, view engine, description dialog, autosave, operations and dispatchers), the page's
// listeners, a first render of the blank graph, the restore of the last saved graph while the
// page is inert, and last the close protection.

import { assembleStudio } from './assemble.js';
import { validateGraph, graphErrorText } from '../shared/validation.js';
import { guardClose } from './close-guard.js';
import { loadGraph } from './load-graph.js';
import { setInert } from './studio-state.js';

const page = globalThis.document;
const app = assembleStudio();
const { studio, bridge, view } = app;

globalThis.addEventListener('beforeunload', (event) => {
  if (!studio.isDirty) return;
  event.preventDefault();
  event.returnValue = '';
});
page.addEventListener('visibilitychange', () => {
  if (page.visibilityState !== 'hidden') return;
  app.ops.pauseTimeline();
  app.ops.refreshTimeline();
  if (studio.isDirty) app.autosave.flush();
});
globalThis.addEventListener('pagehide', () => {
  app.ops.pauseTimeline();
  if (studio.isDirty) app.autosave.flush();
});

app.ops.renderAll();

async function restoreLastGraph() {
  const restoreMark = studio.changeCount;
  setInert(studio, true);
  try {
    const answer = await bridge.restoreGraph();
    if (answer === null || studio.changeCount !== restoreMark) return;
    const messages = validateGraph(answer.graph);
    if (messages.length > 0) throw new Error(graphErrorText(messages));
    loadGraph(app, answer.graph, answer.assets);
    if (answer.recovery) view.notify(answer.recovery, false, 15_000);
  } catch (error) {
    view.notify(`Could not restore the last saved graph: ${error?.message ?? error}`, true);
  } finally {
    setInert(studio, false);
  }
}
restoreLastGraph();

page.querySelector('[data-action="export-editable"] small').textContent =
  'Back up the last saved version in a new folder. Unsaved edits are not included.';
bridge.protectClose(() => guardClose(app)).catch((error) => {
  setInert(studio, true);
  view.notify(`Could not enable safe application closing: ${error?.message ?? error}`, true);
});
