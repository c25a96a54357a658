// The graph's own vocabulary: the "Graph types" dialog listing node and relationship types, the
// type editor that adds or edits one, and the removal of a type nobody uses. Offers installTypes,
// which adds openTypesDialog and openTypeEditor to app.ops and registers the actions, and the
// pure rules typeRemovable and typeSummary.

import { escapeHtml, isolatedHtml } from '../shared/dom.js';
import { defaultNodeSize, newId } from '../shared/model.js';
import { bindSizeFields, isNodeSize, sizeFieldsHtml } from './appearance/size-fields.js';
import { bindVisualEditor, visualFieldsHtml } from './appearance/visual-editor.js';
import { inputFieldHtml, openEditor, selectFieldHtml } from './editor-form.js';

const newTypeColor = '#7dc3ba';
const shapeChoices = [
  ['circle', 'Circle'],
  ['diamond', 'Diamond'],
  ['square', 'Square'],
];
const directionChoices = [
  ['true', 'Directed →'],
  ['false', 'Undirected —'],
];
const introduction =
  'Give this graph its own node and relationship vocabulary. Each relationship type has a color and can be directed or undirected. Types already used by nodes or links cannot be removed until those items are changed or deleted.';

const typeList = (graph, kind) => (kind === 'node' ? graph.nodeTypes : graph.edgeTypes);
const itemList = (graph, kind) => (kind === 'node' ? graph.nodes : graph.edges);

/** True when the type may go: its list holds another type and no node or link uses it. */
export function typeRemovable(graph, kind, id) {
  return typeList(graph, kind).length > 1 && !itemList(graph, kind).some((item) => item.typeId === id);
}

/** The words after the type's name in the list: its icon, "image" or shape, or its direction. */
export function typeSummary(kind, type) {
  if (kind === 'edge') return type.directed ? 'directed' : 'undirected';
  if (type.visual?.kind === 'icon') return type.visual.name;
  if (type.visual?.kind === 'image') return 'image';
  return type.shape;
}

function typeRowHtml(graph, kind, type) {
  const id = escapeHtml(type.id);
  const removable = typeRemovable(graph, kind, type.id);
  const remove = removable ? '' : ' disabled title="In use or last type"';
  return `<div class="type-admin-row"><i class="type-swatch" style="--swatch:${escapeHtml(type.color)}"></i><span>${isolatedHtml(type.label)} · ${escapeHtml(typeSummary(kind, type))}</span><button type="button" data-action="edit-type" data-kind="${kind}" data-id="${id}">Edit</button><button type="button" data-action="delete-type" data-kind="${kind}" data-id="${id}"${remove}>Remove</button></div>`;
}

function typesSectionHtml(graph, kind, heading, addText) {
  const rows = typeList(graph, kind).map((type) => typeRowHtml(graph, kind, type)).join('');
  return `<section class="detail-section type-admin-section"><h3>${heading}</h3>${rows}<button class="button type-admin-add" type="button" data-action="add-type" data-kind="${kind}">${addText}</button></section>`;
}

/** The type management of the studio record `app`; see the module header. */
export function installTypes(app) {
  const page = app.page ?? globalThis.document;
  const graph = () => app.view.state.graph;

  function openTypesDialog() {
    const dialog = page.getElementById('editor-dialog');
    page.getElementById('dialog-body').innerHTML = `<div class="dialog-head"><div><span class="detail-kicker">GRAPH / TYPES</span><h2 title="Graph types">Graph types</h2></div><button class="close-dialog" type="button" data-action="close-dialog" aria-label="Close dialog">×</button></div>
<div class="dialog-content"><p class="muted-copy">${escapeHtml(introduction)}</p>${typesSectionHtml(graph(), 'node', 'NODE TYPES', '＋ Add node type')}${typesSectionHtml(graph(), 'edge', 'RELATIONSHIP TYPES', '＋ Add relationship type')}</div>`;
    if (!dialog.open) {
      app.ops.makeDialogMovable(dialog, false);
      dialog.showModal();
    }
  }

  function openTypeEditor(kind, id = null) {
    const list = typeList(graph(), kind);
    const type = id === null || id === undefined ? null : (list.find((entry) => entry.id === id) ?? null);
    const node = kind === 'node';
    const kindChoice = node
      ? selectFieldHtml('shape', 'Shape', shapeChoices, type?.shape ?? 'circle')
      : selectFieldHtml('directed', 'Direction', directionChoices, type && type.directed === false ? 'false' : 'true');
    const appearance = node ? `${visualFieldsHtml(type?.visual)}${sizeFieldsHtml(type?.size ?? defaultNodeSize, { typeEditor: true })}` : '';
    let visual = null;
    const form = openEditor(app, {
      title: type ? 'Edit type' : 'Add a type',
      kicker: node ? 'CONFIGURATION / NODE' : 'CONFIGURATION / RELATIONSHIP',
      body: `${inputFieldHtml('label', 'Type name', type?.label ?? '', 'required maxlength="60"')}<div class="field-grid">${inputFieldHtml('color', 'Color', type?.color ?? newTypeColor, 'type="color"')}${kindChoice}</div>${appearance}`,
      submit(data) {
        const label = String(data.get('label') ?? '').trim();
        if (!label) throw new Error('Give this type a name.');
        const record = { label, color: String(data.get('color') ?? '') };
        if (node) {
          const size = data.get('appearance-size');
          if (!isNodeSize(size)) throw new Error('Choose a node size from 8 to 36.');
          record.shape = String(data.get('shape') ?? '');
          record.visual = visual.value();
          record.size = Number(size);
        } else {
          record.directed = data.get('directed') === 'true';
        }
        if (type) Object.assign(type, record);
        else list.push({ id: newId(node ? 'node-type' : 'edge-type'), ...record });
        app.ops.markChanged();
      },
    });
    if (node) {
      visual = bindVisualEditor(form, {
        visual: type?.visual,
        getAppearance: () => ({ shape: form.elements.shape.value, color: form.elements.color.value }),
        shapeName: 'shape',
      });
      bindSizeFields(form, { onChange: visual.sync });
    }
    return form;
  }

  function removeType(button) {
    const kind = button.getAttribute('data-kind');
    const id = button.getAttribute('data-id');
    const list = typeList(graph(), kind);
    const index = list?.findIndex((type) => type.id === id) ?? -1;
    if (button.disabled || index < 0 || !typeRemovable(graph(), kind, id)) return;
    list.splice(index, 1);
    const { state } = app.view;
    if (kind === 'node' && state.typeFilter === id) state.typeFilter = 'all';
    if (kind === 'edge' && state.linkTypeFilter === id) state.linkTypeFilter = 'all';
    app.ops.markChanged();
    openTypesDialog();
    app.ops.renderAll();
  }

  app.ops.openTypesDialog = openTypesDialog;
  app.ops.openTypeEditor = openTypeEditor;
  app.appActions.register({ 'manage-types': () => app.ops.openTypesDialog() });
  app.dialogActions.register({
    'add-type': (button) => app.ops.openTypeEditor(button.getAttribute('data-kind')),
    'edit-type': (button) => app.ops.openTypeEditor(button.getAttribute('data-kind'), button.getAttribute('data-id')),
    'delete-type': removeType,
  });
}
