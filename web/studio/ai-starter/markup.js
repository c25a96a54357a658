// The AI starter dialog's markup for the general dialog: the head, the four steps, the privacy
// note, the read-only prompt field, the copy button and its status line, and the texts that the
// status line shows after a copy.

import { dialogHeadHtml } from '../library/screens-markup.js';

/** The status line's text after a copy that worked (true) or that the clipboard refused. */
export function copyStatusText(copied) {
  return copied
    ? 'Copied. Paste into your AI and replace the brief placeholders.'
    : 'Clipboard access is unavailable. The complete prompt is selected; press Ctrl+C or ⌘C to copy.';
}

/** The AI starter's markup; the prompt text area is filled afterwards through its value. */
export function aiStarterHtml() {
  return `${dialogHeadHtml('GRAPH / AI STARTER', 'Start with AI')}<div class="dialog-content ai-starter-content">
<p>Use your preferred AI to draft a graph, then make it your own here.</p>
<ol>
<li>Copy the prompt below. It includes the schema and a fictional example.</li>
<li>Paste it into your AI, replace the brief placeholders, and add your source material.</li>
<li>Save the result as <strong>graph.json</strong> in a new folder. Include <strong>assets/</strong> only if real attachment files were supplied. Extract ZIPs first.</li>
<li>Close this dialog, choose <strong>Import graph</strong>, and select that folder. Once the graph opens, explore and edit.</li>
</ol>
<p class="muted-copy">A JSON-only graph is ready to use. You can add attachments later. This prompt works with your chosen AI; opening it does not send your graph or files anywhere.</p>
<label class="field"><span>Starter prompt, schema, and example</span><textarea id="ai-starter-prompt" rows="9" readonly spellcheck="false"></textarea></label>
<button class="button button-primary" type="button" data-action="copy-ai-prompt">Copy prompt</button>
<p id="ai-copy-status" class="muted-copy" role="status" aria-live="polite"></p>
</div>`;
}
