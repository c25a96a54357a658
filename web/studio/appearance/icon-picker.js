// The icon picker: a modal dialog over the open editor that lists the icon catalogue, narrowed by
// a name search, and hands the chosen name back. Offers: openIconPicker.

import { escapeHtml } from '../../shared/dom.js';
import { iconSvg, searchIcons } from '../../shared/icons.js';

/** The picker's grid markup for the names; the current icon is marked pressed. */
export function iconChoicesHtml(names, current, color) {
  const colour = escapeHtml(color);
  return names
    .map((name) => {
      const text = escapeHtml(name);
      return `<button class="icon-choice icon-picker-cell" type="button" data-icon-name="${text}" aria-label="${text}" title="${text}" aria-pressed="${name === current}" style="color:${colour}">${iconSvg(name)}<span>${text}</span></button>`;
    })
    .join('');
}

/** The status line for a number of matches. */
export function iconCountText(count) {
  return count === 0 ? 'No icons match. Try another name.' : `${count} icons`;
}

/**
 * Opens the picker with `current` marked and the icons drawn in `color`; a chosen icon's name goes
 * to `pick`. Closing by any means removes the dialog and gives the focus back to `opener`.
 */
export function openIconPicker(current, color, pick, opener) {
  const page = opener?.ownerDocument ?? globalThis.document;
  const dialog = page.createElement('dialog');
  dialog.className = 'icon-picker';
  dialog.setAttribute('aria-labelledby', 'icon-picker-title');
  dialog.innerHTML = `<div class="dialog-head"><h2 id="icon-picker-title">Choose an icon</h2><button class="close-dialog" type="button" data-icon-close aria-label="Close icon picker">×</button></div>
<div class="dialog-content icon-picker-body"><label class="field"><span>Search icons by name</span><input type="search" placeholder="e.g. car" autocomplete="off" data-icon-search></label>
<p class="muted-copy icon-picker-status" role="status" data-icon-status></p><div class="icon-picker-grid" data-icon-grid></div></div>
<div class="dialog-actions"><button class="button" type="button" data-icon-cancel>Cancel</button></div>`;
  const search = dialog.querySelector('[data-icon-search]');
  const status = dialog.querySelector('[data-icon-status]');
  const grid = dialog.querySelector('[data-icon-grid]');
  let closed = false;

  function fill() {
    const names = searchIcons(search.value);
    status.textContent = iconCountText(names.length);
    grid.innerHTML = iconChoicesHtml(names, current, color);
    grid.scrollTop = 0;
  }

  function close() {
    if (closed) return;
    closed = true;
    if (dialog.open) dialog.close();
    dialog.remove();
    opener?.focus?.();
  }

  search.addEventListener('input', fill);
  dialog.addEventListener('click', (event) => {
    const choice = event.target.closest?.('[data-icon-name]');
    if (choice) {
      pick(choice.getAttribute('data-icon-name'));
      close();
    } else if (event.target.closest?.('[data-icon-close], [data-icon-cancel]')) {
      close();
    }
  });
  // Keys typed in the picker are its own: none reaches the editor or the page behind it.
  for (const type of ['keydown', 'keyup', 'keypress']) {
    dialog.addEventListener(type, (event) => {
      event.stopPropagation();
      if (type === 'keydown' && event.key === 'Escape') {
        event.preventDefault();
        close();
      }
    });
  }
  dialog.addEventListener('cancel', (event) => {
    event.preventDefault();
    close();
  });
  dialog.addEventListener('close', close);

  page.body.appendChild(dialog);
  fill();
  dialog.showModal();
  search.focus();
  return dialog;
}
