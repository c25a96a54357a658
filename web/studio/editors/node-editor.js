// The node editor: a new or existing node's type, label, notes and appearance. Property lines
// live on inside the notes once a node is edited.

import { mixedText } from '../../shared/mixed-text.js';
import { newId } from '../../shared/model.js';
import { openEditor, inputFieldHtml, selectFieldHtml, textareaFieldHtml } from '../editor-form.js';
import { findById } from '../../shared/view/lookup.js';
import { bindNodeAppearance, nodeAppearanceHtml } from '../appearance/node-appearance.js';

/** The id of the graph's event type: the type "event", else the first labelled "event". */
export function eventTypeId(document) {
  return (findById(document.nodeTypes, 'event') ?? document.nodeTypes.find((type) => String(type.label).toLowerCase() === 'event'))?.id;
}

const labelText = (document, typeId) => (typeId !== undefined && typeId === eventTypeId(document) ? 'Event title' : 'Name or title');

/** Opens the node editor for `node`, or for a new node, in the general or detail dialog. */
export function openNodeEditor(app, node = undefined, inDetail = false) {
  const { view } = app;
  const document = view.state.graph;
  const typeId = node?.typeId ?? document.nodeTypes[0]?.id;
  const typeOf = (id) => findById(document.nodeTypes, id);
  let appearance;
  const form = openEditor(app, {
    title: node ? mixedText`Edit ${node.label}` : 'Add a node',
    inDetail,
    movable: true,
    body:
      selectFieldHtml('typeId', 'Node type', document.nodeTypes.map((type) => [type.id, type.label]), typeId) +
      inputFieldHtml('label', labelText(document, typeId), node?.label ?? '', 'required maxlength="160"') +
      textareaFieldHtml('notes', 'Notes', node ? view.notesWithDetails(node) : '') +
      app.ops.revealFieldsHtml(node, false) +
      nodeAppearanceHtml(node, typeOf(typeId), document.nodeTypes, inDetail),
    submit(data) {
      const overrides = appearance.overrides();
      const label = String(data.get('label') ?? '').trim();
      if (label === '') throw new Error('Give this node a name.');
      app.ops.checkRevealFields(data);
      const fields = { typeId: String(data.get('typeId')), label, notes: String(data.get('notes') ?? '').trim() };
      let stored = node;
      if (stored) {
        Object.assign(stored, fields, { properties: {} });
        if (Object.keys(overrides).length > 0) stored.appearance = overrides;
        else delete stored.appearance;
      } else {
        stored = { id: newId('node'), ...fields, properties: {}, attachmentIds: [] };
        if (Object.keys(overrides).length > 0) stored.appearance = overrides;
        document.nodes.push(stored);
      }
      app.ops.applyRevealFields(stored, data);
      view.state.selection = { kind: 'node', id: stored.id };
      app.studio.detailsOpen = true;
      view.state.previewPage = 0;
      app.ops.markChanged();
    },
  });
  const typeSelect = form.querySelector('[name="typeId"]');
  appearance = bindNodeAppearance(form, { node, getType: () => typeOf(typeSelect.value), inDetail });
  typeSelect.addEventListener('change', () => {
    form.querySelector('[name="label"]').previousElementSibling.textContent = labelText(document, typeSelect.value);
    appearance.refresh();
  });
  app.ops.bindRevealFields(form, false);
  return form;
}
