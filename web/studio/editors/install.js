// The editors' part of the studio: graph details, the node and link editors, the detail dialog,
// deleting the selection, and the movable-dialog and sortable-list equipment they use.

import { makeDialogMovable, moveButtonHtml } from '../dialogs/movable.js';
import { makeSortable, moveArrayItem, sortHandleHtml, autoScrollWhileDragging } from '../dialogs/sortable.js';
import { deleteSelection } from './delete-selection.js';
import { createDetailDialog } from './detail-dialog.js';
import { openGraphDetails } from './graph-details.js';
import { openLinkEditor } from './link-editor.js';
import { openNodeEditor } from './node-editor.js';

/** Adds the editors' operations to `app.ops` and registers their actions. */
export function installEditors(app) {
  const details = createDetailDialog(app);
  Object.assign(app.ops, details, {
    makeDialogMovable,
    moveButtonHtml,
    makeSortable,
    moveArrayItem,
    sortHandleHtml,
    autoScrollWhileDragging,
    openGraphDetails: () => openGraphDetails(app),
    openNodeEditor: (node, inDetail) => openNodeEditor(app, node, inDetail),
    openLinkEditor: (link, sourceId, inDetail) => openLinkEditor(app, link, sourceId, inDetail),
    deleteSelection: () => deleteSelection(app),
  });
  app.appActions.register({
    'edit-graph': () => app.ops.openGraphDetails(),
    'add-node': () => app.ops.openNodeEditor(),
    'add-edge': (button) => {
      if (button.closest('#detail-dialog') && !app.ops.submitOpenDetails()) return;
      app.ops.openLinkEditor(undefined, button.getAttribute('data-from') ?? undefined);
    },
    'delete-node': () => app.ops.deleteSelection(),
    'delete-edge': () => app.ops.deleteSelection(),
    'open-details': () => app.ops.openDetails(),
  });
  app.appActions.register({ 'close-detail': () => app.ops.closeDetails() }, { whilePresenting: true });
}
