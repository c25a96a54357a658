// The AI starter in the studio: the "Start with AI" screen of the general dialog with the
// assembled prompt, and copying that prompt to the clipboard, or selecting it for a manual copy
// when the clipboard refuses.

import { aiStarterHtml, copyStatusText } from './markup.js';
import { aiPrompt } from './prompt.js';

/** Fills the general dialog with the AI starter and shows it modally unless it is open. */
export function openAiStarter(page = globalThis.document) {
  const dialog = page.getElementById('editor-dialog');
  page.getElementById('dialog-body').innerHTML = aiStarterHtml();
  page.getElementById('ai-starter-prompt').value = aiPrompt;
  if (!dialog.open) dialog.showModal();
}

/** Writes the text area's value to the clipboard (true); when refused, selects it all (false). */
export async function copyPrompt(textarea, clipboard = globalThis.navigator?.clipboard) {
  try {
    await clipboard.writeText(textarea.value);
    return true;
  } catch {
    textarea.focus();
    textarea.select();
    return false;
  }
}

/** Registers the general dialog's `ai-starter` and `copy-ai-prompt` actions. */
export function installAiStarter(app) {
  const page = app.page ?? globalThis.document;
  app.dialogActions.register({
    'ai-starter': () => openAiStarter(page),
    async 'copy-ai-prompt'() {
      const copied = await copyPrompt(page.getElementById('ai-starter-prompt'));
      const status = page.getElementById('ai-copy-status');
      if (status) status.textContent = copyStatusText(copied);
    },
  });
}
