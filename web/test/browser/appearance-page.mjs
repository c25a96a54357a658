// Entry of the appearance test page's bundle (built with esbuild by node-appearance.test.mjs and
// served in place of app.js beside the real studio markup): a node editor reduced to its "Node
// type" select and the appearance section, opened through the real openEditor, whose save
// records the overrides the section gives.
import { selectFieldHtml, openEditor } from '../../studio/editor-form.js';
import { bindNodeAppearance, nodeAppearanceHtml } from '../../studio/appearance/node-appearance.js';
import { makeDialogMovable, moveButtonHtml } from '../../studio/dialogs/movable.js';

const types = [
  { id: 'beacon', label: 'Beacon', color: '#aa5500', shape: 'diamond', size: 20, visual: { kind: 'icon', name: 'lightbulb' } },
  { id: 'place', label: 'Place', color: '#3366cc', shape: 'square', size: 12 },
];
const graph = { nodes: [], edges: [], nodeTypes: types, edgeTypes: [] };
// The studio operations an editor calls: no reveal timeline here, the real movable dialogs.
const app = {
  view: { state: { graph, presentationMode: false } },
  studio: {},
  ops: { renderAll() {}, pauseTimeline() {}, renderTimeline() {}, moveButtonHtml, makeDialogMovable },
};
const saved = [];
let section = null;

function open(node, inDetail = false) {
  const type = types.find((entry) => entry.id === node?.typeId) ?? types[0];
  const choices = selectFieldHtml('typeId', 'Node type', types.map((entry) => [entry.id, entry.label]), type.id);
  const form = openEditor(app, {
    title: 'Edit node',
    body: `${choices}${nodeAppearanceHtml(node, type, types, inDetail)}`,
    inDetail,
    submit: () => saved.push(section.overrides()),
  });
  const getType = () => types.find((entry) => entry.id === form.elements.typeId.value);
  section = bindNodeAppearance(form, { node, getType, inDetail });
  form.elements.typeId.addEventListener('change', () => section.refresh());
  return form.id;
}

globalThis.appearanceTest = { open, saved, overrides: () => section.overrides(), imported: () => section.visual.imported() };
