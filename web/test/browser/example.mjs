// The example graph folder as the browser tests use it: its attachments by kind and small graph
// documents built around them.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

/** The attachments of the example's graph.json; each with `file`, its path on disk. */
export async function exampleAttachments(folder) {
  const document = JSON.parse(await readFile(join(folder, 'graph.json'), 'utf8'));
  return document.attachments.map((attachment) => ({ ...attachment, file: join(folder, attachment.path) }));
}

export function firstOfType(attachments, mime) {
  const found = attachments.find((attachment) => attachment.mime === mime);
  if (!found) throw new Error(`The example has no ${mime} attachment.`);
  return found;
}

/** The document attachment of an example attachment (without the test's `file`). */
export function documentAttachment(attachment, id = attachment.id) {
  const { file, ...rest } = attachment;
  return { ...rest, id };
}

/** A valid one-node graph whose node lists `attachments`. */
export function graphWith(id, title, attachments) {
  return {
    schemaVersion: 1,
    graph: { id, title },
    nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: 'knows', color: '#ed8679', directed: true }],
    nodes: [
      {
        id: 'someone',
        typeId: 'person',
        label: 'Someone',
        notes: '',
        properties: {},
        attachmentIds: attachments.map((attachment) => attachment.id),
      },
    ],
    edges: [],
    attachments,
  };
}
