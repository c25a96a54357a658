// A graph of right-to-left user text for the page tests in both engines (Chromium and the desktop
// engine): Arabic labels that wrap, one cut, lines that mix scripts, a note and a description, and
// a Latin label beside them; and what the tests read from the page, each a function that runs in
// the page.

export const labels = {
  unesco: 'منظمة الأمم المتحدة للتربية والعلم والثقافة (يونسكو)',
  street: 'شارع 26 يوليو، القاهرة',
  cut: 'مكتبةالإسكندريةالجديدةوالقديمةمعا كتب',
  mixed: 'Ahmad أحمد 1984 بنك مصر Bank Misr',
  bank: 'بنك مصر Bank Misr',
  latin: 'Alpha Beta Gamma Delta Epsilon Zeta',
};
export const notes = 'وُلد في القاهرة وعمل في Bank Misr حتى التقاعد';

/** The graph: one node per label, the first with the note. */
export function rightToLeftGraph() {
  const nodes = Object.entries(labels).map(([id, label], index) => ({
    id, typeId: 'person', label, notes: index === 0 ? notes : '', properties: {}, attachmentIds: [],
  }));
  return {
    schemaVersion: 1,
    graph: { id: 'graph-right-to-left', title: 'أرشيف قضية الإسكندرية 2019', description: 'وصف الأرشيف مع Bank Misr.' },
    nodeTypes: [{ id: 'person', label: 'شخص', color: '#7fb8d8', shape: 'circle' }],
    edgeTypes: [{ id: 'knows', label: 'يعرف', color: '#6fa3c8', directed: true }],
    nodes,
    edges: [],
    attachments: [],
  };
}


// Runs in the page: for each node label, each line's characters as drawn in the label and as the
// same line drawn alone, in a text of the line's own direction beside it, as
// [line, direction, [[left in label, left alone], …]].
export function labelCharacters() {
  const strong = (line) => /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/.test(line.match(/[\p{L}]/u)?.[0] ?? '') ? 'rtl' : 'ltr';
  const found = [];
  for (const group of document.querySelectorAll('#graph-viewport > .graph-node')) {
    const text = group.querySelector('text');
    let offset = 0;
    for (const span of text.querySelectorAll('tspan')) {
      const line = span.textContent;
      const alone = text.cloneNode(false);
      alone.setAttribute('direction', strong(line));
      const only = span.cloneNode(false);
      only.removeAttribute('dy');
      only.textContent = line;
      alone.append(only);
      group.append(alone);
      const top = text.getExtentOfChar(offset).y - alone.getExtentOfChar(0).y;
      const characters = [];
      for (let at = 0; at < line.length; at += 1) {
        const drawn = text.getExtentOfChar(offset + at);
        const single = alone.getExtentOfChar(at);
        characters.push([line[at], Math.round(drawn.x * 10) / 10, Math.round(single.x * 10) / 10, Math.round((drawn.y - single.y - top) * 10) / 10]);
      }
      alone.remove();
      found.push({ label: group.getAttribute('aria-label'), line, direction: strong(line), characters });
      offset += line.length;
    }
  }
  return found;
}

// Runs in the page: the boxes of the first word of the sidebar row of node `id`, and the row's box.
export function firstWordInRow(id) {
  const strong = document.querySelector(`#entity-list [data-select-node="${id}"] .entity-text strong`);
  const text = strong.firstChild;
  const range = document.createRange();
  range.setStart(text, 0);
  range.setEnd(text, text.data.indexOf(' '));
  const box = strong.getBoundingClientRect();
  return {
    word: range.toString(),
    box: { left: box.left, right: box.right },
    drawn: [...range.getClientRects()].map(({ left, right }) => ({ left, right })),
  };
}

// Runs in the page: the direction each element of `selectors` is laid out in, or null without one.
export function directions(selectors) {
  return Object.fromEntries(selectors.map((selector) => {
    const element = document.querySelector(selector);
    return [selector, element ? getComputedStyle(element).direction : null];
  }));
}
