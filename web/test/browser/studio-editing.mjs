// Building a graph in the real studio page as a user does, for the browser tests: types through
// "Edit types", nodes through "＋ Node", links through "＋ Link", each submitted in its dialog.

/** Submits the open editor dialog. */
export const submitEditor = (tab) => tab.click('#editor-dialog button[type="submit"]');

/** Selects the option of `selector` whose text starts with `text`. */
export async function selectByText(tab, selector, text) {
  const value = await tab.$eval(selector, (select, wanted) => [...select.options].find((option) => option.textContent.startsWith(wanted))?.value, text);
  await tab.selectOption(selector, value);
}

/** Adds a node or link type (`kind`) labelled `label`; `extra` fills more of its form first. */
export async function addType(tab, kind, label, extra = async () => {}) {
  await tab.click('[data-action="manage-types"]');
  await tab.click(`#editor-dialog [data-action="add-type"][data-kind="${kind}"]`);
  await tab.fill('#editor-form [name="label"]', label);
  await extra();
  await submitEditor(tab);
  await tab.waitForSelector('#editor-dialog', { state: 'hidden' });
}

/** Adds a node through "＋ Node"; its detail dialog stays open afterwards. */
export async function addNode(tab, typeLabel, label) {
  await tab.click('.canvas-tools [data-action="add-node"]');
  await selectByText(tab, '#editor-form [name="typeId"]', typeLabel);
  await tab.fill('#editor-form [name="label"]', label);
  await submitEditor(tab);
  await tab.waitForSelector('#detail-dialog[open] #detail-form');
}

/** Adds a link through "＋ Link" between nodes named by their labels, and closes its details. */
export async function addLink(tab, from, relationship, to) {
  await tab.click('.canvas-tools [data-action="add-edge"]');
  await selectByText(tab, '#editor-form [name="sourceId"]', from);
  await selectByText(tab, '#editor-form [name="typeId"]', relationship);
  await selectByText(tab, '#editor-form [name="targetId"]', to);
  await submitEditor(tab);
  await tab.waitForSelector('#detail-dialog[open] #detail-form');
  await tab.click('#detail-dialog [data-action="close-detail"]');
}
