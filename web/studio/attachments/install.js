// The attachments part of the studio: adds its operations to `app.ops`, registers the attachment
// buttons' actions and makes the detail dialog's cards reorderable.

import { attachmentListHtml, attachmentUrl } from './attachment-list.js';
import { addAttachmentFiles, addTranscriptFiles, pickFiles } from './attach-files.js';
import {
  editAttachmentDetails,
  moveAttachment,
  removeAttachment,
  removeTranscript,
  toggleAttachment,
} from './attachment-edits.js';
import { pruneOpenGraph } from './prune.js';

function selectionTarget(state) {
  const selection = state.selection;
  return selection ? { kind: selection.kind, id: selection.id, graph: state.graph } : null;
}

/**
 * Adds attachmentListHtml(ids, expanded), attachmentUrl(attachment), pruneAttachments(),
 * pickFiles(inputId), addAttachmentFiles(picked) and addTranscriptFiles(picked) to `app.ops` and
 * registers the attachment actions. Wants `app.ops.makeSortable` to be there already.
 */
export function installAttachments(app, page = globalThis.document) {
  const { view, studio } = app;
  const { state } = view;
  Object.assign(app.ops, {
    attachmentListHtml: (ids, expanded) => attachmentListHtml(app, ids, expanded),
    attachmentUrl: (attachment) => attachmentUrl(app, attachment),
    pruneAttachments: () => pruneOpenGraph(app),
    pickFiles: (inputId) => pickFiles(app, inputId),
    addAttachmentFiles: (picked) => addAttachmentFiles(app, picked),
    addTranscriptFiles: (picked) => addTranscriptFiles(app, picked),
  });

  app.appActions.register({
    'add-file'() {
      const target = selectionTarget(state);
      if (!target) return;
      studio.attachTarget = target;
      pickFiles(app, 'attachment-file');
    },
    'add-audio-transcript': (button) => pickTranscript(button, 'audio-transcript-files'),
    'add-transcript': (button) => pickTranscript(button, 'transcript-file'),
    'remove-transcript': (button) => removeTranscript(app, button.getAttribute('data-id')),
    'edit-attachment': (button) => editAttachmentDetails(app, button.getAttribute('data-id')),
    'remove-attachment': (button) => removeAttachment(app, button.getAttribute('data-id')),
  });
  app.appActions.register({ 'toggle-attachment': toggleAttachment }, { whilePresenting: true });

  function pickTranscript(button, inputId) {
    const target = selectionTarget(state);
    if (!target) return;
    studio.transcriptTarget = { ...target, attachmentId: button.getAttribute('data-id') || undefined };
    pickFiles(app, inputId);
  }

  const cards = page.getElementById('detail-content');
  if (cards) {
    app.ops.makeSortable(cards, (from, to) => moveAttachment(app, from, to), () => !state.presentationMode && Boolean(view.selectedItem()));
  }
}
