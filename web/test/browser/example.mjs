// The example graph folder as the browser tests use it: its attachments by kind and small graph
// documents built around them.
import { copyFile, readFile, stat, writeFile } from 'node:fs/promises';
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

/**
 * Writes into `folder` a copy of the example's first JPEG, one of its recordings, and a transcript
 * export made for that recording; answers their paths and the recording's name.
 */
export async function attachableMedia(exampleFolder, folder) {
  const attachments = await exampleAttachments(exampleFolder);
  const jpeg = firstOfType(attachments, 'image/jpeg');
  const mp3 = firstOfType(attachments, 'audio/mpeg');
  const files = { jpeg: join(folder, 'café portrait.jpg'), mp3: join(folder, mp3.name), transcript: join(folder, 'transcript.json') };
  await copyFile(jpeg.file, files.jpeg);
  await copyFile(mp3.file, files.mp3);
  const text = 'The lanterns were on the cliff path.';
  const words = text.slice(0, -1).split(' ').reduce((list, word) => {
    const start = list.length ? list.at(-1).endOffset + 1 : 0;
    const at = list.length * 400;
    return [...list, { text: word, startOffset: start, endOffset: start + word.length, startMs: at, endMs: at + 350 }];
  }, []);
  await writeFile(files.transcript, JSON.stringify({
    format: 'ulmarod.audio-transcript',
    schemaVersion: 1,
    timeUnit: 'milliseconds',
    displayName: 'Nell Ardine remembers',
    audio: { file: mp3.name, bytes: (await stat(mp3.file)).size, mimeType: 'audio/mpeg' },
    durationMs: 3000,
    passages: [{ text, startMs: 0, endMs: 3000, speakerName: 'Nell Ardine', words }],
  }));
  return { files, audioName: mp3.name };
}
