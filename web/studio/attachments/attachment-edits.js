// Changes to the attachments of the selected node or link: the "File details" form, removal,
// dropping an audio attachment's transcript, reordering the cards, and opening or closing a card.
// Removal only unlists; an attachment leaves the document once nothing lists it any more.

import { findById } from '../../shared/view/lookup.js';
import { moveArrayItem } from '../dialogs/sortable.js';
import { inputFieldHtml, openEditor, textareaFieldHtml } from '../editor-form.js';
import { pruneOpenGraph } from './prune.js';

function afterEdit(app) {
  app.ops.markChanged();
  app.ops.renderAll(false);
}

/**
 * The "File details" form of one attachment: display name (required), description (removed when
 * left empty) and source, each stored trimmed.
 */
export function editAttachmentDetails(app, id) {
  const attachment = findById(app.view.state.graph.attachments, id);
  if (!attachment) return undefined;
  return openEditor(app, {
    title: 'File details',
    kicker: 'ATTACHMENT / METADATA',
    body:
      inputFieldHtml('name', 'Display name', attachment.name, 'required') +
      textareaFieldHtml('description', 'Description (optional)', attachment.description ?? '') +
      inputFieldHtml('source', 'Source or provenance', attachment.source ?? ''),
    fullRender: false,
    submit(data) {
      const name = String(data.get('name') ?? '').trim();
      if (name === '') throw new Error('Give this file a display name.');
      const description = String(data.get('description') ?? '').trim();
      attachment.name = name;
      if (description === '') delete attachment.description;
      else attachment.description = description;
      attachment.source = String(data.get('source') ?? '').trim();
      app.ops.markChanged();
    },
  });
}

/** Unlists an attachment from the selected item; it goes once no node or link lists it. */
export function removeAttachment(app, id) {
  const item = app.view.selectedItem();
  if (!item) return;
  const at = item.attachmentIds.indexOf(id);
  if (at < 0) return;
  item.attachmentIds.splice(at, 1);
  pruneOpenGraph(app);
  afterEdit(app);
}

/** Drops the transcript of an audio attachment that the selected item lists. */
export function removeTranscript(app, id) {
  const item = app.view.selectedItem();
  if (!item?.attachmentIds.includes(id)) return;
  const attachment = findById(app.view.state.graph.attachments, id);
  if (!attachment) return;
  delete attachment.transcriptId;
  pruneOpenGraph(app);
  afterEdit(app);
}

/**
 * Moves the card at `from` to `to` within the selected item's attachments. The indexes count the
 * cards shown, so an id without an attachment (which has no card) is stepped over.
 */
export function moveAttachment(app, from, to) {
  const item = app.view.selectedItem();
  if (!item || app.view.state.presentationMode) return;
  const ids = item.attachmentIds;
  const shown = ids.filter((id) => findById(app.view.state.graph.attachments, id));
  if (!(from in shown) || !(to in shown) || from === to) return;
  moveArrayItem(ids, ids.indexOf(shown[from]), ids.indexOf(shown[to]));
  afterEdit(app);
  app.view.notify('Attachment order saved.');
}

/** Opens or closes the card of a toggle button; closing pauses the card's players. */
export function toggleAttachment(button) {
  const expanded = button.getAttribute('aria-expanded') !== 'true';
  button.setAttribute('aria-expanded', String(expanded));
  const card = button.closest('.attachment-card');
  const content = card?.querySelector('.attachment-content');
  if (content) content.hidden = !expanded;
  if (!expanded) for (const player of card?.querySelectorAll('audio, video') ?? []) player.pause();
}
