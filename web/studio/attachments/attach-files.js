// Adding files to the selected node or link: the native multi-file pick (`pickFiles`), picked
// files as plain attachments (`addAttachmentFiles`), and an audio file with its word-timed
// transcript, or a transcript for an audio attachment already there (`addTranscriptFiles`).
// Both adders take either the records the native pick answers or a change event of one of the
// page's file inputs; the pick leaves the page inert until the files are in the document.

import { parseTranscript } from '../../shared/transcript.js';
import { findById } from '../../shared/view/lookup.js';
import { setInert } from '../studio-state.js';
import { newAttachmentRecord } from './safe-name.js';
import { pruneOpenGraph } from './prune.js';

const pairingToastMs = 8000;

/**
 * The picked files as a list, and how to clear their input afterwards: `picked` is an array of
 * file records (nativeAsset or File) or a change event whose target holds `files` and `value`.
 */
export function pickedFiles(picked) {
  if (Array.isArray(picked)) return { files: picked, clear() {} };
  const input = picked?.target;
  return {
    files: [...(input?.files ?? [])],
    clear() {
      if (input) input.value = '';
    },
  };
}

/** The node or link a target ({kind, id}) names in `document`, or undefined. */
export function targetItem(document, target) {
  return findById(target.kind === 'node' ? document.nodes : document.edges, target.id);
}

function messageOf(error) {
  return error?.message ?? String(error);
}

/**
 * Opens the native file dialog for the open graph (saving it first, so that it has a library
 * session) and hands the picked files, already copied into the library, to the adder that
 * `inputId` stands for: "attachment-file" for plain files, else the transcript pairing.
 */
export async function pickFiles(app, inputId) {
  const { studio, view, bridge } = app;
  if (studio.busy || studio.exporting) return;
  setInert(studio, true, app.page);
  try {
    // A failed save has already said why; the pick needs the saved graph's session.
    if (!(await app.autosave.flush({ force: true }))) return;
    const graph = view.state.graph;
    const files = await bridge.pickAttachments(graph.graph.id);
    if (view.state.graph !== graph || files.length === 0) return;
    if (inputId === 'attachment-file') addAttachmentFiles(app, files);
    else await addTranscriptFiles(app, files);
  } catch (error) {
    view.notify(`Could not attach files: ${messageOf(error)}`, true);
  } finally {
    setInert(studio, false, app.page);
  }
}

/** Appends each picked file as a new attachment of the `attachTarget` item. */
export function addAttachmentFiles(app, picked) {
  const { studio, view, bridge } = app;
  const { state } = view;
  const { files, clear } = pickedFiles(picked);
  try {
    const target = studio.attachTarget;
    if (state.presentationMode || files.length === 0 || !target || target.graph !== state.graph) return;
    const item = targetItem(state.graph, target);
    if (!item) return;
    for (const file of files) {
      const attachment = newAttachmentRecord(file.name, file.type || 'application/octet-stream');
      studio.graphAssets.set(attachment.path, file);
      state.graph.attachments.push(attachment);
      item.attachmentIds.push(attachment.id);
    }
    app.ops.markChanged();
    app.ops.renderAll(false);
    view.notify(`${files.length} file(s) attached. Autosave will keep them ${bridge.storageLabel}.`);
  } catch (error) {
    view.notify(`Could not attach file: ${messageOf(error)}`, true);
  } finally {
    clear();
  }
}

// The size of a file record: picked and stored files carry it; a file of the built-in example
// is measured by loading it from the page's own folder.
async function fileSize(app, file) {
  if (typeof file.size === 'number') return file.size;
  const url = app.bridge.assetURL(file);
  if (!url) return Number.NaN;
  return (await (await fetch(url)).blob()).size;
}

function firstText(...values) {
  return values.find((value) => typeof value === 'string' && value.trim() !== '');
}

/**
 * The transcript file and the audio file (a picked one, or none when pairing with an attachment
 * already there) among the picked files; throws the message that asks for the right selection.
 */
export function splitTranscriptFiles(files, pairing) {
  const transcripts = files.filter((file) => /\.json$/i.test(String(file.name)));
  if (transcripts.length !== 1 || files.length !== (pairing ? 1 : 2)) {
    throw new Error(
      pairing ? 'Select one transcript.json file.' : 'Select both the audio file and transcript.json from the same export folder.',
    );
  }
  const [transcript] = transcripts;
  return { transcript, audio: pairing ? undefined : files.find((file) => file !== transcript) };
}

/**
 * Pairs a transcript with audio on the `transcriptTarget` item: with the target's audio
 * attachment when it names one (replacing its transcript), else with the picked audio file,
 * which becomes a new attachment. The transcript is checked against the audio's name and size.
 */
export async function addTranscriptFiles(app, picked) {
  const { studio, view } = app;
  const { state } = view;
  const { files, clear } = pickedFiles(picked);
  const target = studio.transcriptTarget;
  studio.transcriptTarget = null;
  clear();
  if (files.length === 0 || state.presentationMode || !target || target.graph !== state.graph) return;
  if (!targetItem(state.graph, target)) return;
  const pairing = target.attachmentId !== undefined;
  try {
    const split = splitTranscriptFiles(files, pairing);
    const data = parseTranscript(await split.transcript.text()).data;
    let audioFile = split.audio;
    let existing;
    if (pairing) {
      existing = findById(state.graph.attachments, target.attachmentId);
      if (!existing || !targetItem(state.graph, target)?.attachmentIds.includes(existing.id)) {
        throw new Error('The audio attachment was removed.');
      }
      audioFile = studio.graphAssets.get(existing.path);
    } else if (audioFile.name !== data.audio.file) {
      throw new Error(`This transcript belongs with ${data.audio.file}. Select that audio file.`);
    }
    if (!audioFile) throw new Error('The audio file is missing. Reattach the audio and transcript together.');
    if (Number.isFinite(data.audio.bytes) && data.audio.bytes !== (await fileSize(app, audioFile))) {
      throw new Error('The audio file size does not match this transcript export. Select the matching audio and transcript.');
    }
    const transcript = newAttachmentRecord(split.transcript.name, 'application/json');
    let audio = existing;
    if (!audio) {
      const mimeType = data.audio.mimeType;
      const mime = typeof mimeType === 'string' && mimeType.startsWith('audio/') ? mimeType : audioFile.type || 'audio/wav';
      audio = newAttachmentRecord(audioFile.name, mime);
    }
    // The reads above waited: the document, the mode or the item may have changed meanwhile.
    const item = targetItem(state.graph, target);
    if (state.graph !== target.graph || state.presentationMode || !item) return;
    if (!existing) {
      audio.name = firstText(data.displayName, data.filename, audioFile.name) ?? audio.name;
      studio.graphAssets.set(audio.path, audioFile);
      state.graph.attachments.push(audio);
      item.attachmentIds.push(audio.id);
    }
    studio.graphAssets.set(transcript.path, split.transcript);
    state.graph.attachments.push(transcript);
    audio.transcriptId = transcript.id;
    pruneOpenGraph(app);
    app.ops.markChanged();
    app.ops.renderAll(false);
    view.notify('Audio and transcript attached. Expand Transcript to follow playback.');
  } catch (error) {
    view.notify(`Could not attach transcript: ${messageOf(error)}`, true, pairingToastMs);
  }
}
