// What the viewer page reads from its embedded presentation data, without touching the page:
// `readPresentationData` (the document and its transcripts from the data slot's text),
// `relativeAttachmentUrl` (an attachment's file beside the page, under assets/),
// `transcriptReader` (the engine's transcript loader over the stored transcripts).

import { parseTranscript } from '../shared/transcript.js';
import { isAssetPath } from '../shared/validation.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

/** The URL of an attachment's file relative to the page, or null when its path is no asset path. */
export function relativeAttachmentUrl(attachment) {
  const path = attachment?.path;
  if (!isAssetPath(path)) return null;
  return path.split('/').map(encodeURIComponent).join('/');
}

/** The parsed data slot text: { graph, transcripts }; throws when the text is no presentation. */
export function readPresentationData(text) {
  const data = JSON.parse(text);
  if (!isObject(data)) throw new Error('The presentation data is not a JSON object.');
  const transcripts = data.transcripts ?? {};
  if (!isObject(transcripts)) throw new Error('The presentation transcripts are not a JSON object.');
  return { graph: data.graph, transcripts };
}

/**
 * The engine's `transcript` loader: the stored transcript of the attachment's id, re-serialised
 * and read by `parseTranscript`; a rejection when the presentation carries none for it.
 */
export function transcriptReader(transcripts) {
  return async (attachment) => {
    const id = attachment?.id;
    if (typeof id !== 'string' || !Object.hasOwn(transcripts, id)) {
      throw new Error('Transcript is missing from this presentation.');
    }
    return parseTranscript(JSON.stringify(transcripts[id]));
  };
}
