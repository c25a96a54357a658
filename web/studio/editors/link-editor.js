// The link editor: a new or existing relationship between two nodes, with its type, status and
// notes. The endpoint labels follow the chosen type's direction.

import { escapeHtml } from '../../shared/dom.js';
import { mixedText } from '../../shared/mixed-text.js';
import { newId } from '../../shared/model.js';
import { openEditor, inputFieldHtml, selectFieldHtml, textareaFieldHtml } from '../editor-form.js';
import { findById } from '../../shared/view/lookup.js';

/** The checked link record from the form's values, or an Error with the form's message. */
export function checkedLink(document, values) {
  const { sourceId, targetId, typeId } = values;
  if (!findById(document.nodes, sourceId) || !findById(document.nodes, targetId)) throw new Error('Choose two nodes.');
  if (sourceId === targetId) throw new Error('Choose two different nodes.');
  if (!findById(document.edgeTypes, typeId)) throw new Error('Choose a relationship type.');
  return { sourceId, targetId, typeId, status: values.status.trim(), notes: values.notes.trim() };
}

function relationshipField(document, selected) {
  const options = document.edgeTypes
    .map((type) => {
      const direction = type.directed === false ? 'undirected —' : 'directed →';
      const isSelected = type.id === selected ? ' selected' : '';
      return `<option value="${escapeHtml(type.id)}"${isSelected}>${escapeHtml(type.label)} · ${direction}</option>`;
    })
    .join('');
  const placeholder = `<option value="" disabled${selected ? '' : ' selected'}>Choose a relationship</option>`;
  return `<label class="field"><span>Relationship</span><select name="typeId" required>${placeholder}${options}</select><small>Direction comes from the relationship type. For directed links, From → To; undirected links have no arrow.</small></label>`;
}

/** Opens the link editor for `link`, or for a new link from `sourceId`, in the general or detail dialog. */
export function openLinkEditor(app, link = undefined, sourceId = undefined, inDetail = false) {
  const { view } = app;
  const document = view.state.graph;
  if (document.nodes.length < 2) {
    view.notify('Add at least two nodes before creating a link.', true);
    return;
  }
  const source = link?.sourceId ?? sourceId ?? document.nodes[0].id;
  const target = link?.targetId ?? document.nodes.find((node) => node.id !== source)?.id;
  const nodeChoices = document.nodes.map((node) => [node.id, node.label]);
  const type = link ? view.edgeType(link) : undefined;
  const form = openEditor(app, {
    title: link ? mixedText`Edit ${type?.label ?? ''}` : 'Connect nodes',
    inDetail,
    movable: true,
    body:
      selectFieldHtml('sourceId', 'From node', nodeChoices, source) +
      relationshipField(document, link?.typeId) +
      selectFieldHtml('targetId', 'To node', nodeChoices, target) +
      inputFieldHtml('status', 'Status / qualifier', link?.status ?? '', 'placeholder="e.g. alleged, established, illustrative"') +
      textareaFieldHtml('notes', 'Notes', link?.notes ?? '') +
      app.ops.revealFieldsHtml(link, true),
    submit(data) {
      const values = Object.fromEntries(['sourceId', 'targetId', 'typeId', 'status', 'notes'].map((key) => [key, String(data.get(key) ?? '')]));
      const checked = checkedLink(document, values);
      app.ops.checkRevealFields(data);
      let stored = link;
      if (stored) Object.assign(stored, checked);
      else {
        stored = { id: newId('edge'), ...checked, attachmentIds: [] };
        document.edges.push(stored);
      }
      app.ops.applyRevealFields(stored, data);
      view.state.selection = { kind: 'edge', id: stored.id };
      app.studio.detailsOpen = true;
      view.state.previewPage = 0;
      app.ops.markChanged();
    },
  });
  const relationship = form.querySelector('[name="typeId"]');
  const relabel = () => {
    const undirected = findById(document.edgeTypes, relationship.value)?.directed === false;
    form.querySelector('[name="sourceId"]').previousElementSibling.textContent = undirected ? 'First node' : 'From node';
    form.querySelector('[name="targetId"]').previousElementSibling.textContent = undirected ? 'Second node' : 'To node';
  };
  relationship.addEventListener('change', relabel);
  relabel();
  app.ops.bindRevealFields(form, true);
  return form;
}
