// The top bar and the canvas toolbar: title, save status, unsaved mark, Save button, presentation
// controls, node count, view switch and the layout button, all drawn from the studio's state.

import { isolatedHtml, writeAttribute, writeProperty, writeText } from '../shared/dom.js';
import { textDirection } from '../shared/text-direction.js';
import { layoutUnavailable } from './auto-layout.js';

const statusTexts = {
  idle: 'Autosave on',
  pending: 'Autosave pending…',
  saving: 'Saving locally…',
  saved: 'Saved locally',
  error: 'Not saved · retry Save',
};

/** Redraws the header; `app` is the studio record ({view, studio, bridge, ops}). */
export function renderHeader({ view, studio, bridge, ops }, page = globalThis.document) {
  const { state } = view;
  const $ = (selector) => page.querySelector(selector);
  const title = state.graph.graph.title;
  const presenting = state.presentationMode;
  const storage = bridge.storageLabel;

  const titleButton = $('#graph-title-button');
  if (titleButton.textContent !== `${title} ✎`) titleButton.innerHTML = `${isolatedHtml(title)} <span aria-hidden="true">✎</span>`;
  // The button cuts the title at its end: the title's own direction keeps its start in sight.
  writeAttribute(titleButton, 'dir', textDirection(title) || 'ltr');
  ops.refreshDescription();
  writeProperty($('#presentation-graph-header'), 'hidden', !presenting);
  writeText($('#presentation-graph-title'), title);
  writeProperty($('#dirty-dot'), 'hidden', !studio.isDirty);

  const status = $('#local-save-status');
  writeText(status, statusTexts[studio.saveStatus] ?? '');
  writeAttribute(status, 'data-state', studio.saveStatus);
  writeProperty(
    status,
    'title',
    studio.saveErrorText || `Graph changes, node positions, view mode, and attachments save automatically ${storage}.`,
  );

  const save = $('[data-action="save-graph"]');
  writeText(save, studio.isDirty ? 'Save changes' : 'Save');
  save.classList.toggle('button-primary', studio.isDirty);
  save.classList.toggle('button-quiet', !studio.isDirty);
  writeProperty(save, 'title', `${studio.isDirty ? 'Save these changes' : 'Save this graph'} ${storage}`);

  writeProperty($('#presentation-label'), 'hidden', !presenting);
  $('#app').classList.toggle('presenting', presenting);
  const play = $('[data-action="presentation"]');
  const playLabel = presenting ? 'Exit presentation' : 'Play presentation';
  writeProperty(play, 'title', playLabel);
  writeAttribute(play, 'aria-label', playLabel);
  writeProperty(play.querySelector('.presentation-play-icon'), 'hidden', presenting);
  writeProperty(play.querySelector('.presentation-stop-icon'), 'hidden', !presenting);
  writeProperty($('.presentation-control [data-action="navigation-edit"]'), 'disabled', presenting);

  const addNode = $('.canvas-tools [data-action="add-node"]');
  writeText(addNode, '＋ Node');
  writeProperty(addNode, 'title', 'Add node');
  writeText($('#entity-count'), String(state.graph.nodes.length));
  writeProperty($('#empty-graph'), 'hidden', state.graph.nodes.length > 0);
  writeAttribute($('[data-action="view-2d"]'), 'aria-pressed', String(state.viewMode === '2d'));
  writeAttribute($('[data-action="view-3d"]'), 'aria-pressed', String(state.viewMode === '3d'));
  writeProperty($('[data-action="auto-layout"]'), 'disabled', layoutUnavailable(state));

  ops.renderTimeline();
  view.renderNavigation();
  state.graph3d?.enableNodeDrag?.(!state.timelineActive && !presenting);
}
