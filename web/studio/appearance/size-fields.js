// The node size fields of the node and type editors: a number field with a slider between
// "Smaller" and "Larger" and, in the node editor, the switch back to the type's default size.
// Offers: isNodeSize, sizeFieldsHtml and bindSizeFields.

import { escapeHtml } from '../../shared/dom.js';
import { defaultNodeSize } from '../../shared/model.js';

const smallest = 8;
const largest = 36;

/** True when the value (a number or a field's text) is a whole node size from 8 to 36. */
export function isNodeSize(value) {
  if (value === null || value === undefined || String(value).trim() === '') return false;
  const size = Number(value);
  return Number.isInteger(size) && size >= smallest && size <= largest;
}

/**
 * Markup of the size fields holding `size`. In the node editor (not `typeEditor`) they include
 * the "Use type default size" checkbox, ticked when `inherit`.
 */
export function sizeFieldsHtml(size, { inherit = false, typeEditor = false } = {}) {
  const value = escapeHtml(size ?? defaultNodeSize);
  const limits = `min="${smallest}" max="${largest}" step="1"`;
  const checkbox = typeEditor
    ? ''
    : `<label class="check-field node-size-inherit"><input type="checkbox" name="inherit-size"${inherit ? ' checked' : ''}> <span>Use type default size <span data-type-size></span></span></label>`;
  return `<div class="node-size-fields"><label class="field"><span>${typeEditor ? 'Default size (8–36)' : 'Size (8–36)'}</span><input type="number" name="appearance-size" value="${value}" ${limits} required></label>
<div class="node-size-slider"><span>Smaller</span><input type="range" data-size-slider aria-label="${typeEditor ? 'Default node size' : 'Node size'}" value="${value}" ${limits}><span>Larger</span></div>${checkbox}</div>`;
}

/**
 * Wires the size fields of `form`: `getTypeSize` gives the type's size (15 when it gives none),
 * `onChange` runs after every refresh. Answers the refresh function.
 */
export function bindSizeFields(form, { getTypeSize, onChange } = {}) {
  const number = form.elements['appearance-size'];
  const slider = form.querySelector('[data-size-slider]');
  const inherit = form.elements['inherit-size'];
  const typeSizeText = form.querySelector('[data-type-size]');

  function sync() {
    const typeSize = getTypeSize?.() ?? defaultNodeSize;
    if (inherit?.checked) number.value = String(typeSize);
    if (isNodeSize(number.value)) slider.value = number.value;
    if (typeSizeText) typeSizeText.textContent = `(${typeSize})`;
    onChange?.();
  }

  const edited = (event) => {
    if (inherit) inherit.checked = false;
    if (event.currentTarget === slider) number.value = slider.value;
    sync();
  };
  for (const control of [number, slider]) {
    control.addEventListener('input', edited);
    control.addEventListener('change', edited);
  }
  inherit?.addEventListener('change', sync);
  sync();
  return sync;
}
