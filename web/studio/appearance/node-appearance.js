// The node editor's "NODE APPEARANCE" section: the visual fields (which may follow the node's
// type), the size fields, the shape choice, the type's colour and the node's own colour. Each
// aspect is either taken from the node type or stored on the node as an override.
// Offers: nodeAppearanceHtml, bindNodeAppearance and the pure rule appearanceOverrides.

import { escapeHtml } from '../../shared/dom.js';
import { defaultNodeSize, resolveAppearance } from '../../shared/model.js';
import { selectFieldHtml } from '../editor-form.js';
import { bindSizeFields, isNodeSize, sizeFieldsHtml } from './size-fields.js';
import { bindVisualEditor, visualFieldsHtml } from './visual-editor.js';

const shapeChoices = [
  ['', 'Use node type shape'],
  ['circle', 'Circle'],
  ['diamond', 'Diamond'],
  ['square', 'Square'],
];
const nodeShapes = new Set(shapeChoices.map(([value]) => value));
const hexColor = /^#[0-9a-f]{6}$/i;

/**
 * The appearance overrides a node stores, checked in the order size, shape, colour, visual; the
 * first failure throws its message. `readVisual` gives the visual editor's value (none while the
 * node follows its type). Only the aspects not taken from the type appear in the record.
 */
export function appearanceOverrides({ size, inheritSize, shape, color, inheritColor, readVisual }) {
  if (!isNodeSize(size)) throw new Error('Choose a node size from 8 to 36.');
  if (!nodeShapes.has(shape)) throw new Error('Choose a valid node shape.');
  if (!inheritColor && !hexColor.test(color)) throw new Error('Choose a valid node color.');
  const visual = readVisual();
  const overrides = {};
  if (!inheritSize) overrides.size = Number(size);
  if (shape) overrides.shape = shape;
  if (!inheritColor) overrides.color = color;
  if (visual) overrides.visual = visual;
  return overrides;
}

const idPrefix = (inDetail) => (inDetail ? 'detail-' : '');

/**
 * Markup of the appearance section for `node` (none for a new node) of `type` (the first of
 * `types` when none); `inDetail` gives the type-colour ids the "detail-" prefix.
 */
export function nodeAppearanceHtml(node, type, types = [], inDetail = false) {
  const own = node?.appearance ?? {};
  const nodeType = type ?? types[0] ?? {};
  const prefix = idPrefix(inDetail);
  const typeColor = String(nodeType.color ?? '');
  const size = own.size ?? nodeType.size ?? defaultNodeSize;
  return `<section class="appearance-section"><h3>NODE APPEARANCE</h3>
${visualFieldsHtml(own.visual, true)}
<div class="field-grid">${sizeFieldsHtml(size, { inherit: own.size === undefined })}${selectFieldHtml('appearance-shape', 'Shape', shapeChoices, own.shape ?? '')}</div>
<div class="type-color-default"><span>Type default color</span><i id="${prefix}type-color-swatch" class="type-swatch" style="--swatch:${escapeHtml(typeColor)}"></i><span id="${prefix}type-color-value">${escapeHtml(typeColor.toUpperCase())}</span></div>
<div class="field-grid color-controls"><label class="field"><span>Node color</span><input type="color" name="appearance-color" value="${escapeHtml(own.color ?? nodeType.color ?? '')}"></label><label class="check-field"><input type="checkbox" name="inherit-color"${own.color === undefined ? ' checked' : ''}> Use type default color</label></div>
</section>`;
}

/**
 * Wires the appearance section of the node editor's `form`; `getType` answers the node type
 * chosen in the form right now. Answers { overrides() (the record to store as the node's
 * appearance, or throws a message), refresh() (call it when the chosen node type changes),
 * visual (the bound visual editor) }.
 */
export function bindNodeAppearance(form, { node, getType, inDetail = false }) {
  const prefix = idPrefix(inDetail);
  const swatch = form.querySelector(`#${prefix}type-color-swatch`);
  const typeColorText = form.querySelector(`#${prefix}type-color-value`);
  const colorField = form.elements['appearance-color'];
  const inheritColor = form.elements['inherit-color'];
  const shapeField = form.elements['appearance-shape'];
  const sizeField = form.elements['appearance-size'];
  const inheritSize = form.elements['inherit-size'];

  const appearance = () => {
    const type = getType();
    const resolved = resolveAppearance({ appearance: { shape: shapeField.value || type?.shape } }, type);
    return { ...resolved, color: inheritColor.checked ? type?.color : colorField.value };
  };
  const visual = bindVisualEditor(form, {
    visual: node?.appearance?.visual,
    getAppearance: appearance,
    shapeName: 'appearance-shape',
    inherit: true,
  });
  const syncSize = bindSizeFields(form, { getTypeSize: () => getType()?.size ?? defaultNodeSize, onChange: visual.sync });

  function refresh() {
    const color = getType()?.color ?? '';
    swatch?.style.setProperty('--swatch', color);
    if (typeColorText) typeColorText.textContent = color.toUpperCase();
    if (inheritColor.checked && hexColor.test(color)) colorField.value = color;
    syncSize();
  }

  const colourEdited = () => {
    inheritColor.checked = false;
    refresh();
  };
  colorField.addEventListener('input', colourEdited);
  colorField.addEventListener('change', colourEdited);
  inheritColor.addEventListener('change', refresh);
  refresh();

  return {
    overrides: () =>
      appearanceOverrides({
        size: sizeField.value,
        inheritSize: inheritSize.checked,
        shape: shapeField.value,
        color: colorField.value,
        inheritColor: inheritColor.checked,
        readVisual: visual.value,
      }),
    refresh,
    visual,
  };
}
