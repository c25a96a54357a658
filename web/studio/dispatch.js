// The studio's two delegating click listeners: one on `#app` for filters, rows and every
// `data-action` button (the engine's actions first), and one on `#editor-dialog` for the screens
// built into the general dialog. Modules register the actions they provide.

/** An action registry: name -> {run(element), whilePresenting}. */
export function createActionTable() {
  const table = new Map();
  return {
    /** Adds actions; `whilePresenting` true lets an action run in presentation mode. */
    register(entries, { whilePresenting = false } = {}) {
      for (const [name, run] of Object.entries(entries)) table.set(name, { run, whilePresenting });
    },
    get: (name) => table.get(name),
  };
}

/** The `#app` click dispatcher over the engine `view` and the studio record `app`. */
export function bindAppDispatcher(app, page = globalThis.document) {
  const { view } = app;
  page.getElementById('app').addEventListener('click', (event) => {
    const target = event.target;
    const within = (selector) => target.closest?.(selector);
    const filter = within('[data-filter]');
    if (filter) {
      view.state.typeFilter = filter.getAttribute('data-filter');
      app.ops.renderSidebar();
      return;
    }
    const linkFilter = within('[data-link-filter]');
    if (linkFilter) {
      view.state.linkTypeFilter = linkFilter.getAttribute('data-link-filter');
      app.ops.renderSidebar();
      return;
    }
    const nodeRow = within('[data-select-node]');
    if (nodeRow) {
      view.setSelection('node', nodeRow.getAttribute('data-select-node'));
      return;
    }
    const edgeRow = within('[data-select-edge]');
    if (edgeRow) {
      if (edgeRow.closest('#detail-dialog') && !app.ops.submitOpenDetails()) return;
      view.setSelection('edge', edgeRow.getAttribute('data-select-edge'));
      return;
    }
    const button = within('[data-action]');
    if (!button || button.disabled) return;
    const name = button.getAttribute('data-action');
    if (view.handleAction(name, button)) return;
    const action = app.appActions.get(name);
    if (action && (action.whilePresenting || !view.state.presentationMode)) action.run(button);
  });
}

/** The `#editor-dialog` click dispatcher; clicks do nothing while presenting or deleting. */
export function bindEditorDialogDispatcher(app, page = globalThis.document) {
  const dialog = page.getElementById('editor-dialog');
  dialog.addEventListener('click', (event) => {
    if (app.view.state.presentationMode || app.studio.deleting) return;
    const button = event.target.closest?.('[data-action]');
    if (!button) return;
    app.dialogActions.get(button.getAttribute('data-action'))?.run(button);
  });
  dialog.addEventListener('cancel', (event) => {
    if (app.studio.deleting) event.preventDefault();
    else app.ops.onEditorDialogCancel(event);
  });
}
