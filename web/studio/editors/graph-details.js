// The graph details form: the open graph's title and description.

import { openEditor, inputFieldHtml, textareaFieldHtml } from '../editor-form.js';

/** Opens "Graph details" in the general dialog. */
export function openGraphDetails(app) {
  const record = app.view.state.graph.graph;
  openEditor(app, {
    title: 'Graph details',
    body:
      inputFieldHtml('title', 'Graph title', record.title, 'required maxlength="120"') +
      textareaFieldHtml('description', 'Description', record.description ?? ''),
    submit(data) {
      const title = String(data.get('title') ?? '').trim();
      if (title === '') throw new Error('Give this graph a title.');
      record.title = title;
      record.description = String(data.get('description') ?? '').trim();
      app.ops.markChanged();
    },
  });
}
