// The small symbol in front of a navigation point and a library entry of the planning dialog:
// "#" for the full graph, the attachment kind's symbol for a point that opens a file, the node's
// own list symbol for a node, and a coloured arrow or dash for a link. Free of the page.

import { escapeHtml } from '../../shared/dom.js';
import { resolveAppearance } from '../../shared/model.js';
import { attachmentKind } from '../../shared/view/attachment-kind.js';
import { documentIndex } from '../../shared/view/lookup.js';
import { previewSymbol } from '../../shared/view/preview-markup.js';
import { nodeSymbolHtml } from '../../shared/visuals.js';

/**
 * `planStepSymbol` over the document: step -> HTML of its symbol. The document's items are looked
 * up once, so a library of thousands of entries costs one pass.
 */
export function createPlanStepSymbol(document) {
  const find = documentIndex(document);

  return function planStepSymbol(step) {
    if (step?.kind === 'graph') return '<span class="planner-symbol" aria-hidden="true">#</span>';
    if (step?.attachmentId !== undefined) {
      const attachment = find.attachment(step.attachmentId);
      const symbol = attachment ? previewSymbol(attachmentKind(attachment.mime)) : '';
      return `<span class="planner-symbol planner-file-symbol" aria-hidden="true">${escapeHtml(symbol)}</span>`;
    }
    if (step?.kind === 'node') {
      const node = find.node(step.id);
      return nodeSymbolHtml(resolveAppearance(node, find.nodeType(node?.typeId)));
    }
    const type = find.edgeType(find.edge(step?.id)?.typeId);
    const color = /^#[0-9a-fA-F]{6}$/.test(type?.color ?? '') ? ` style="color:${type.color}"` : '';
    return `<span class="planner-symbol planner-link-symbol" aria-hidden="true"${color}>${type?.directed === true ? '→' : '—'}</span>`;
  };
}
