// The "Show node as" fields of the node and type editors: three cards (shape, image, icon), a live
// preview of the node, the icon and image choosers and, in the node editor, the way back to the
// type's appearance. Offers: visualFieldsHtml, bindVisualEditor and the pure rules visualValue,
// previewCaption and visualHint.

import { svgElement } from '../../shared/dom.js';
import { iconSvg } from '../../shared/icons.js';
import { defaultNodeSize } from '../../shared/model.js';
import { nodeGlyph } from '../../shared/visuals.js';
import { openIconPicker } from './icon-picker.js';
import { resizeNodeImage } from './image-import.js';

const cards = [
  ['shape', 'shapes', 'Shape'],
  ['image', 'image', 'Image'],
  ['icon', 'star', 'Icon'],
];
const imageHint = 'Drag the size slider to resize the image. Proportions and original colors stay the same. Save changes to apply.';
const generalHint = 'Size applies to shapes, icons, and images. Icons use the node color. Save changes to apply.';
const previewSide = 90;

/** Markup of the visual fields preset to `visual`; `allowInherit` adds "Use node type appearance". */
export function visualFieldsHtml(visual, allowInherit = false) {
  const selected = cards.some(([kind]) => kind === visual?.kind) ? visual.kind : 'shape';
  const choices = cards
    .map(
      ([kind, icon, text]) =>
        `<label class="node-visual-card"><input type="radio" name="visual-kind" value="${kind}"${kind === selected ? ' checked' : ''}><span>${iconSvg(icon)}<strong>${text}</strong></span></label>`,
    )
    .join('');
  const reset = allowInherit
    ? '<button class="button node-visual-reset" type="button" data-use-type-visual hidden>Use node type appearance</button>'
    : '';
  return `<div class="node-visual-fields"><fieldset class="node-visual-choices"><legend>Show node as</legend>${choices}</fieldset>
<div class="node-visual-preview" data-visual-preview></div>
<div class="node-visual-actions"><button class="button" type="button" data-choose-icon>Choose icon…</button><label class="button node-image-upload">Choose image…<input type="file" accept="image/*" data-node-image aria-label="Choose node image"></label>${reset}</div>
<p class="muted-copy" data-visual-hint></p><p class="dialog-error" data-visual-error role="alert"></p></div>`;
}

/**
 * The visual a form stores: nothing while inheriting the type's, else the selected card's visual;
 * throws a message for the user when the card lacks its icon or image or a picture still resizes.
 */
export function visualValue({ inheriting, kind, icon, image, resizing }) {
  if (inheriting) return undefined;
  if (kind === 'icon') {
    if (!icon) throw new Error('Choose an icon for this node.');
    return icon;
  }
  if (kind === 'image') {
    if (resizing) throw new Error('Wait for the image to finish resizing.');
    if (!image) throw new Error('Choose an image for this node.');
    return image;
  }
  return { kind: 'shape' };
}

/** The words beside the preview for the selected card. */
export function previewCaption({ kind, icon, image, resizing }) {
  if (kind === 'icon') return icon?.name ?? 'No icon selected';
  if (kind === 'image') {
    if (resizing) return 'Resizing image…';
    return image ? `${image.width} × ${image.height}` : 'No image selected';
  }
  return 'Shape';
}

/** The hint under the fields: about pictures when one is shown or its card is chosen. */
export function visualHint(shownKind, kind) {
  return shownKind === 'image' || kind === 'image' ? imageHint : generalHint;
}

function previewSize(form) {
  const field = form.elements['appearance-size'];
  const size = field ? Number(field.value) : NaN;
  return field && field.value !== '' && size >= 8 && size <= 36 ? size : defaultNodeSize;
}

function fieldOf(control) {
  return control?.closest?.('.field') ?? control;
}

function setShown(element, shown) {
  if (element) element.hidden = !shown;
}

/**
 * Wires the visual fields of `form`. Options: `visual` (the stored visual or none),
 * `getAppearance` (the appearance to preview: shape, colour and, when inherited, visual),
 * `shapeName` (the shape field's name) and `inherit` (the node editor's "inherit the type" mode).
 * Answers { value() (the visual to store, or throws a message), sync() (refresh), imported()
 * (the running image import's promise) }.
 */
export function bindVisualEditor(form, { visual, getAppearance, shapeName, inherit = false }) {
  const page = form.ownerDocument;
  const preview = form.querySelector('[data-visual-preview]');
  const chooseIcon = form.querySelector('[data-choose-icon]');
  const fileInput = form.querySelector('[data-node-image]');
  const upload = fileInput?.closest('.node-image-upload');
  const reset = form.querySelector('[data-use-type-visual]');
  const hint = form.querySelector('[data-visual-hint]');
  const error = form.querySelector('[data-visual-error]');
  const state = {
    icon: visual?.kind === 'icon' ? visual : null,
    image: visual?.kind === 'image' ? visual : null,
    resizing: false,
    request: 0,
    inheriting: inherit && !visual,
    running: Promise.resolve(),
  };

  const selectedKind = () => form.querySelector('input[name="visual-kind"]:checked')?.value ?? 'shape';
  const selectCard = (kind) => {
    const card = form.querySelector(`input[name="visual-kind"][value="${kind}"]`);
    if (card) card.checked = true;
  };
  const value = () => visualValue({ ...state, kind: selectedKind() });

  function drawPreview(appearance, kind) {
    const scale = previewSize(form) / defaultNodeSize;
    const svg = svgElement('svg', {
      width: previewSide,
      height: previewSide,
      viewBox: `${-previewSide / 2} ${-previewSide / 2} ${previewSide} ${previewSide}`,
      'aria-hidden': 'true',
    });
    const group = svgElement('g', { transform: `scale(${scale})` });
    group.appendChild(nodeGlyph(appearance));
    svg.appendChild(group);
    const symbol = page.createElement('span');
    symbol.className = 'node-visual-preview-symbol';
    if (appearance.color) symbol.style.color = appearance.color;
    symbol.appendChild(svg);
    const caption = page.createElement('span');
    caption.className = 'node-visual-preview-caption';
    caption.textContent = previewCaption({ ...state, kind });
    preview.replaceChildren(symbol, caption);
  }

  function sync() {
    const appearance = getAppearance();
    if (state.inheriting) {
      const inherited = appearance.visual;
      selectCard(inherited?.kind === 'icon' || inherited?.kind === 'image' ? inherited.kind : 'shape');
      if (inherited?.kind === 'icon') state.icon = inherited;
      if (inherited?.kind === 'image') state.image = inherited;
    }
    const kind = selectedKind();
    let shown;
    try {
      shown = value();
    } catch {
      shown = { kind: 'shape' };
    }
    const previewed = state.inheriting ? appearance : { ...appearance, visual: shown };
    drawPreview(previewed, kind);
    setShown(chooseIcon, kind === 'icon');
    setShown(upload, kind === 'image');
    setShown(fieldOf(form.elements[shapeName]), kind === 'shape');
    const colourShown = kind !== 'image';
    setShown(fieldOf(form.elements.color), colourShown);
    for (const element of form.querySelectorAll('.type-color-default, .color-controls')) setShown(element, colourShown);
    setShown(reset, !state.inheriting);
    hint.textContent = visualHint(previewed.visual?.kind, kind);
  }

  function importImage() {
    const request = ++state.request;
    const file = fileInput.files?.[0];
    state.inheriting = false;
    state.resizing = true;
    error.textContent = '';
    sync();
    state.running = resizeNodeImage(file, page)
      .then(
        (image) => {
          if (request === state.request) state.image = image;
        },
        (refusal) => {
          if (request === state.request) error.textContent = refusal?.message ?? String(refusal);
        },
      )
      .finally(() => {
        if (request !== state.request) return;
        state.resizing = false;
        fileInput.value = '';
        if (form.isConnected) sync();
      });
  }

  // A card choice arrives as input and then change; both end inheriting before the refresh, so
  // the refresh never moves the choice back to the type's card.
  const onEdit = (event) => {
    if (event.target === fileInput) {
      if (event.type === 'change') importImage();
      return;
    }
    if (event.target.name === 'visual-kind') {
      state.inheriting = false;
      error.textContent = '';
    }
    sync();
  };
  form.addEventListener('input', onEdit);
  form.addEventListener('change', onEdit);
  reset?.addEventListener('click', () => {
    state.inheriting = true;
    state.request += 1;
    state.resizing = false;
    error.textContent = '';
    fileInput.value = '';
    sync();
  });
  chooseIcon.addEventListener('click', () => {
    openIconPicker(state.icon?.name ?? null, getAppearance().color, (name) => {
      state.icon = { kind: 'icon', name };
      state.inheriting = false;
      error.textContent = '';
      sync();
    }, chooseIcon);
  });
  sync();
  return { value, sync, imported: () => state.running };
}
