// The top bar and the canvas toolbar: title, save status, unsaved mark, Save button, presentation
// controls, node count, view switch and the layout button, all drawn from the studio's state.

import { escapeHtml } from '../shared/dom.js';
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

  $('#graph-title-button').innerHTML = `${escapeHtml(title)} <span aria-hidden="true">✎</span>`;
  ops.refreshDescription?.();
  $('#presentation-graph-header').hidden = !presenting;
  $('#presentation-graph-title').textContent = title;
  $('#dirty-dot').hidden = !studio.isDirty;

  const status = $('#local-save-status');
  status.textContent = statusTexts[studio.saveStatus] ?? '';
  status.dataset.state = studio.saveStatus;
  status.title =
    studio.saveErrorText || `Graph changes, node positions, view mode, and attachments save automatically ${storage}.`;

  const save = $('[data-action="save-graph"]');
  save.textContent = studio.isDirty ? 'Save changes' : 'Save';
  save.classList.toggle('button-primary', studio.isDirty);
  save.classList.toggle('button-quiet', !studio.isDirty);
  save.title = `${studio.isDirty ? 'Save these changes' : 'Save this graph'} ${storage}`;

  $('#presentation-label').hidden = !presenting;
  $('#app').classList.toggle('presenting', presenting);
  const play = $('[data-action="presentation"]');
  const playLabel = presenting ? 'Exit presentation' : 'Play presentation';
  play.title = playLabel;
  play.setAttribute('aria-label', playLabel);
  play.querySelector('.presentation-play-icon').hidden = presenting;
  play.querySelector('.presentation-stop-icon').hidden = !presenting;
  $('.presentation-control [data-action="navigation-edit"]').disabled = presenting;

  const addNode = $('.canvas-tools [data-action="add-node"]');
  addNode.textContent = '＋ Node';
  addNode.title = 'Add node';
  $('#entity-count').textContent = String(state.graph.nodes.length);
  $('#empty-graph').hidden = state.graph.nodes.length > 0;
  $('[data-action="view-2d"]').setAttribute('aria-pressed', String(state.viewMode === '2d'));
  $('[data-action="view-3d"]').setAttribute('aria-pressed', String(state.viewMode === '3d'));
  $('[data-action="auto-layout"]').disabled = layoutUnavailable(state);

  ops.renderTimeline?.();
  view.renderNavigation?.();
  state.graph3d?.enableNodeDrag?.(!state.timelineActive && !presenting);
}
