// Audio players of the attachment viewer: `audioMarkup` (the player and, when the recording has
// a transcript, its collapsed transcript panel), `hydrateAudioPlayers` (loads each transcript
// and mounts the word-following panel) and `clearAudioPlayers` (tears panels down and pauses).

import { escapeHtml } from '../dom.js';
import { mountTranscript } from '../transcript.js';
import { findById } from './lookup.js';

export function createAudioPlayers({ state, attachments }) {
  // The clean-up of each hydrated player element, run when its viewer content goes.
  const audioPlayerCleanups = new Map();
  const attachmentOf = (id) => findById(state.graph.attachments, id);

  function audioMarkup(attachment, url) {
    const transcript = attachment?.transcriptId ? attachmentOf(attachment.transcriptId) : undefined;
    const panel = transcript
      ? '<details class="audio-transcript"><summary>Transcript <span class="transcript-hint">Click a word to seek</span></summary>'
        + '<div class="transcript-content"><p class="muted-copy">Loading transcript…</p></div></details>'
      : '';
    return `<div class="audio-player" data-audio-attachment="${escapeHtml(attachment?.id)}">`
      + `<audio controls preload="metadata" src="${escapeHtml(url)}" aria-label="${escapeHtml(attachment?.name)}"></audio>`
      + `${panel}</div>`;
  }

  function hydrateAudioPlayers(container) {
    if (!container || typeof attachments.transcript !== 'function') return;
    for (const player of container.querySelectorAll('.audio-player')) {
      const attachment = attachmentOf(player.getAttribute('data-audio-attachment'));
      const content = player.querySelector('.transcript-content');
      if (!attachment?.transcriptId || !content || audioPlayerCleanups.has(player)) continue;
      let alive = true;
      let unmount = null;
      audioPlayerCleanups.set(player, () => {
        alive = false;
        unmount?.();
      });
      const current = () => alive && player.isConnected;
      Promise.resolve()
        .then(() => attachments.transcript(attachmentOf(attachment.transcriptId)))
        .then(
          (transcript) => {
            if (current()) unmount = mountTranscript(player, transcript);
          },
          (error) => {
            if (!current()) return;
            content.textContent = `Could not load transcript: ${error?.message ?? error}`;
            content.classList.add('missing');
          },
        );
    }
  }

  function clearAudioPlayers(container) {
    if (!container) return;
    for (const player of container.querySelectorAll('.audio-player')) {
      const cleanup = audioPlayerCleanups.get(player);
      audioPlayerCleanups.delete(player);
      cleanup?.();
    }
    for (const media of container.querySelectorAll('audio, video')) if (!media.paused) media.pause();
  }

  return { audioMarkup, clearAudioPlayers, hydrateAudioPlayers };
}
