// Entry of the wiring test page's bundle (built by wiring.test.mjs and served in place of app.js
// beside the real studio markup): the studio assembled exactly as its page assembles it, an engine
// made with the viewer page's options, and the engine's whole table of inner operations. Answers
// the names each record holds as functions.
import { assembleGraphView, createGraphView } from '../../shared/view/create-view.js';
import { assembleStudio } from '../../studio/assemble.js';

const functions = (record) => Object.keys(record).filter((name) => typeof record[name] === 'function');
const blank = () => ({ nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] });

const studio = assembleStudio();
// The viewer page's engine: the same creation, read-only hooks, attachments beside the page.
const viewer = createGraphView({
  graph: blank(),
  attachments: { url: () => null, transcript: async () => null, filesTypedByName: true },
  hooks: { onHeader: () => {}, isDialogOpen: () => false },
});
const engine = assembleGraphView({ graph: blank(), attachments: { url: () => null } });

globalThis.wiringTest = {
  studioOps: functions(studio.ops),
  studioView: functions(studio.view),
  viewerView: functions(viewer),
  engineOps: functions(engine.ops),
};
