// The studio's form dialogs (graph details, the node editor, the detail dialog, the planner, the
// attachment viewer) in Chromium: they
// open and close without restyling the drawn graph, and still behave as modal dialogs: over the
// whole page, the pointer kept off the page by the backdrop, a click on the backdrop reaching the
// dialog, the keyboard focus kept inside (Tab and Shift+Tab wrap around, also as WebKitGTK reports
// Shift+Tab), a select-all kept off the page beneath and on the dialog's own text, the page's
// shortcuts quiet, Escape closing, and the focus given back on closing. A dialog closed and opened again in one task keeps its new
// opening.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { graphButtonsMissing } from './accessibility-tree.mjs';
import { skip, waitFor } from './harness.mjs';
import { selectedInDialog } from './page-checks.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let tab;

before(async () => {
  if (skip) return;
  session = await openStudioSession();
  tab = session.tab;
});

after(async () => {
  await session?.close();
});

const openDialog = (id) => tab.evaluate((id) => document.getElementById(id).open, id);

/** Selects the example's node with two pictures, which shows its first one in a preview card. */
async function selectPictures() {
  await tab.click('#entity-list [data-select-node="point-light"]');
  await tab.waitForSelector('#graph-preview:not([hidden]) #preview-cards .preview-card');
}

/** The largest number of elements one style recalculation touched while `act` ran. */
async function restyledDuring(act) {
  const cdp = await tab.context().newCDPSession(tab);
  const events = [];
  cdp.on('Tracing.dataCollected', (data) => events.push(...data.value));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['devtools.timeline'] }, transferMode: 'ReportEvents' });
  await act();
  // Two frames drawn after the act: whatever it scheduled has been styled.
  await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const counts = events.filter((event) => event.name === 'UpdateLayoutTree').map((event) => event.args?.elementCount ?? 0);
  return Math.max(0, ...counts);
}

test('opening and closing a form dialog leaves the drawn graph unstyled', { skip, timeout: 60_000 }, async () => {
  const graphElements = await tab.evaluate(() => document.getElementById('graph-svg').querySelectorAll('*').length);
  assert.ok(graphElements > 200, `the example draws ${graphElements} elements`);
  const cases = [
    ['graph details', '[data-action="edit-graph"]', '#editor-dialog [data-action="close-dialog"]', 'editor-dialog'],
    ['the node editor', '.canvas-tools [data-action="add-node"]', '#editor-dialog [data-action="close-dialog"]', 'editor-dialog'],
    ['the planner', '[data-action="navigation-edit"]', '#planning-dialog .close-dialog[data-planner-close]', 'planning-dialog'],
    ['the attachment viewer', '#preview-cards .preview-card', '#preview-dialog [data-action="close-viewer"]', 'preview-dialog', selectPictures],
  ];
  for (const [name, opener, closer, id, prepare] of cases) {
    await prepare?.();
    const opened = await restyledDuring(() => tab.evaluate((selector) => document.querySelector(selector).click(), opener));
    assert.equal(await openDialog(id), true, name);
    // A dialog styles its own new content (the planner's list is larger than the example's graph).
    const own = await tab.evaluate((id) => document.getElementById(id).querySelectorAll('*').length + 1, id);
    const closed = await restyledDuring(() => tab.evaluate((selector) => document.querySelector(selector).click(), closer));
    assert.equal(await openDialog(id), false, name);
    assert.ok(
      opened < graphElements + own && closed < graphElements,
      `${name}: ${opened} and ${closed} elements restyled, the graph has ${graphElements} and the dialog ${own}`,
    );
  }
  assert.deepEqual(session.problems, []);
});

test('a form dialog stays modal: over the page, the pointer and the focus kept in it, Escape closes it', { skip, timeout: 60_000 }, async () => {
  const nodePoint = await tab.evaluate(() => {
    const box = document.querySelector('#graph-viewport > .graph-node circle, #graph-viewport > .graph-node').getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  const hitAt = (point) =>
    tab.evaluate(({ x, y }) => {
      const hit = document.elementFromPoint(x, y);
      return { inGraph: !!hit?.closest('#graph-host'), inDialog: !!hit?.closest('dialog[open]') };
    }, point);
  assert.deepEqual(await hitAt(nodePoint), { inGraph: true, inDialog: false });

  for (const [name, opener] of [
    ['graph details', '[data-action="edit-graph"]'],
    ['the node editor', '.canvas-tools [data-action="add-node"]'],
  ]) {
    await tab.focus(opener);
    await tab.click(opener);
    await waitFor(() => openDialog('editor-dialog'), `${name} to open`);
    const box = await tab.locator('#editor-dialog').boundingBox();
    assert.deepEqual(await hitAt({ x: box.x + box.width / 2, y: box.y + 20 }), { inGraph: false, inDialog: true }, `${name}: the dialog lies on top`);
    const outside = nodePoint.x < box.x || nodePoint.x > box.x + box.width ? nodePoint : { x: box.x - 30, y: nodePoint.y };
    assert.equal((await hitAt(outside)).inGraph, false, `${name}: the backdrop takes the pointer`);

    // A click beside the dialog reaches the dialog and no element of the page.
    await tab.evaluate(() => {
      globalThis.clicked = [];
      globalThis.noteClick = (event) => globalThis.clicked.push(event.target.id || event.target.className);
      document.addEventListener('click', globalThis.noteClick, true);
    });
    await tab.mouse.click(outside.x, outside.y);
    const clicked = await tab.evaluate(() => {
      document.removeEventListener('click', globalThis.noteClick, true);
      return globalThis.clicked;
    });
    assert.deepEqual(clicked, ['editor-dialog'], name);
    assert.equal(await openDialog('editor-dialog'), true, `${name}: the editor stays open`);

    const stops = await tab.evaluate(() => document.querySelectorAll('#editor-dialog button, #editor-dialog input, #editor-dialog select, #editor-dialog textarea').length);
    for (let i = 0; i < stops + 2; i += 1) {
      await tab.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
      assert.equal(await tab.evaluate(() => document.getElementById('editor-dialog').contains(document.activeElement)), true, `${name}: focus inside after ${i + 1} keys`);
    }

    await tab.evaluate(() => {
      globalThis.cancelSeen = null;
      document.getElementById('editor-dialog').addEventListener('cancel', (event) => (globalThis.cancelSeen = event.cancelable), { once: true });
    });
    await tab.keyboard.press('Escape');
    assert.equal(await tab.evaluate(() => globalThis.cancelSeen), true, `${name}: Escape asks first`);
    await waitFor(async () => !(await openDialog('editor-dialog')), `${name} to close on Escape`);
    assert.equal(await tab.evaluate((selector) => document.activeElement === document.querySelector(selector), opener), true, `${name}: focus given back`);
    assert.deepEqual(await hitAt(nodePoint), { inGraph: true, inDialog: false }, `${name}: the graph takes the pointer again`);
  }

  // The detail dialog closes on a click on its backdrop.
  const id = await tab.evaluate(() => document.querySelector('#graph-viewport > .graph-node').getAttribute('data-id'));
  await tab.click(`#entity-list [data-select-node="${id}"]`);
  await tab.click('#preview-hub [data-action="open-details"]');
  await waitFor(() => openDialog('detail-dialog'), 'the detail dialog to open');
  await tab.mouse.click(8, 450);
  await waitFor(async () => !(await openDialog('detail-dialog')), 'the detail dialog to close on its backdrop');

  // The viewer, which lies within the canvas, lies over the whole page too, and keeps the page off
  // the pointer and the keyboard.
  await selectPictures();
  await tab.click('#preview-cards .preview-card');
  await waitFor(() => openDialog('preview-dialog'), 'the viewer to open');
  const box = await tab.locator('#preview-dialog').boundingBox();
  assert.deepEqual(await hitAt({ x: box.x + box.width / 2, y: box.y + 20 }), { inGraph: false, inDialog: true }, 'the viewer lies on top');
  assert.deepEqual(await hitAt({ x: 8, y: 450 }), { inGraph: false, inDialog: false }, 'the backdrop takes the pointer beside the viewer');
  assert.deepEqual(await hitAt({ x: 700, y: 20 }), { inGraph: false, inDialog: false }, 'and over the page above the canvas');
  for (let i = 0; i < 6; i += 1) {
    await tab.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
    assert.equal(await tab.evaluate(() => document.getElementById('preview-dialog').contains(document.activeElement)), true, `the viewer: focus inside after ${i + 1} keys`);
  }
  await tab.keyboard.press('Escape');
  await waitFor(async () => !(await openDialog('preview-dialog')), 'the viewer to close on Escape');
  assert.deepEqual(await hitAt(nodePoint), { inGraph: true, inDialog: false }, 'the viewer closed: the graph takes the pointer again');
  assert.deepEqual(session.problems, []);
});

test('a click that reaches the page beneath a form dialog without the pointer (as a screen reader presses a button) does nothing, and the typed form stays', { skip, timeout: 60_000 }, async () => {
  await tab.click('[data-action="edit-graph"]');
  await waitFor(() => openDialog('editor-dialog'), 'graph details to open');
  await tab.fill('#editor-form input[name="title"]', 'A title typed in');
  for (const beneath of ['[data-action="saved-graphs"]', '.canvas-tools [data-action="add-node"]', '[data-action="toggle-sidebar"]']) {
    await tab.evaluate((selector) => document.querySelector(selector).click(), beneath);
    const form = await tab.evaluate(() => ({
      open: document.getElementById('editor-dialog').open,
      title: document.querySelector('#editor-form input[name="title"]')?.value,
      sidebar: document.querySelector('[data-action="toggle-sidebar"]').getAttribute('aria-expanded'),
    }));
    assert.deepEqual(form, { open: true, title: 'A title typed in', sidebar: 'true' }, beneath);
  }
  await tab.keyboard.press('Escape');
  await waitFor(async () => !(await openDialog('editor-dialog')), 'graph details to close');
  assert.deepEqual(session.problems, []);
});

test('every node and link of the 2D graph is a button in the accessibility tree, named as the page names it', { skip, timeout: 60_000 }, async () => {
  const { missing, drawn } = await graphButtonsMissing(tab);
  assert.ok(drawn > 50, `${drawn} groups drawn`);
  assert.deepEqual(missing, []);
});

test('an open dialog shows no scrollbars in its scroll boxes until the pointer comes over it, restyling only those', { skip, timeout: 60_000 }, async () => {
  const cases = [
    ['graph details', '[data-action="edit-graph"]', 'editor-dialog', '#editor-dialog textarea'],
    ['the planner', '[data-action="navigation-edit"]', 'planning-dialog', '#planning-dialog .planner-scroll'],
  ];
  const scrollbars = (selector) => tab.evaluate((selector) => getComputedStyle(document.querySelector(selector)).scrollbarWidth, selector);
  for (const [name, opener, id, box] of cases) {
    await tab.click(opener);
    await waitFor(() => openDialog(id), `${name} to open`);
    // On the backdrop, beside the dialog.
    await tab.mouse.move(4, 450);
    await waitFor(async () => (await scrollbars(box)) === 'none', `${name}: no scrollbars while the pointer is beside it`);
    const place = await tab.locator(`#${id}`).boundingBox();
    const restyled = await restyledDuring(() => tab.mouse.move(place.x + place.width / 2, place.y + place.height / 2));
    await waitFor(async () => (await scrollbars(box)) === 'auto', `${name}: scrollbars with the pointer over it`);
    assert.ok(restyled < 40, `${name}: ${restyled} elements restyled as the pointer came over it`);
    await tab.keyboard.press('Escape');
    await waitFor(async () => !(await openDialog(id)), `${name} to close`);
  }
  assert.deepEqual(session.problems, []);
});

test('painted on the CPU, the page beneath a modal dialog is blurred by its own painting, and a dialog over another keeps its backdrop filter', { skip, timeout: 60_000 }, async () => {
  const blurs = () =>
    tab.evaluate(() => {
      const backdropOf = (id) => {
        const dialog = document.getElementById(id);
        if (!dialog.open) return undefined;
        return dialog.matches(':modal') ? getComputedStyle(dialog, '::backdrop').backdropFilter : getComputedStyle(dialog.nextElementSibling).backdropFilter;
      };
      // The page's blur: that of #app, or else the one that the page's parts share.
      const filterOf = (element) => getComputedStyle(element).filter;
      const app = filterOf(document.getElementById('app'));
      const parts = new Set(['.topbar', '#entity-sidebar', '.canvas-toolbar', '#graph-host'].map((selector) => filterOf(document.querySelector(selector))));
      const found = { page: app !== 'none' ? app : [...parts].join(' | ') };
      for (const id of ['editor-dialog', 'planning-dialog', 'preview-dialog', 'graph-description-dialog']) {
        const backdrop = backdropOf(id);
        if (backdrop !== undefined) found[id] = backdrop;
      }
      // An open dialog that the page's blur reaches: within a blurred element, not in the top layer.
      const blurred = [...document.querySelectorAll('dialog[open]:not(:modal)')].filter((dialog) => {
        for (let element = dialog.parentElement; element; element = element.parentElement) if (filterOf(element) !== 'none') return true;
        return false;
      });
      if (blurred.length > 0) found.blurred = blurred.map((dialog) => dialog.id);
      return found;
    });
  const show = (id) => tab.evaluate((id) => document.getElementById(id).showModal(), id);
  const close = (id) => tab.evaluate((id) => document.getElementById(id).close(), id);
  // The graph description, shown modally over what `beneath` describes, keeps its own blur.
  const descriptionOver = async (beneath, name) => {
    await show('graph-description-dialog');
    assert.deepEqual(await blurs(), { ...beneath, 'graph-description-dialog': 'blur(5px)' }, name);
    await close('graph-description-dialog');
  };
  const mark = (painting) =>
    tab.evaluate((painting) => {
      if (painting) document.documentElement.dataset.painting = painting;
      else delete document.documentElement.dataset.painting;
    }, painting);

  try {
    await mark('cpu');
    await tab.click('[data-action="edit-graph"]');
    await waitFor(() => openDialog('editor-dialog'), 'graph details to open');
    assert.deepEqual(await blurs(), { page: 'blur(5px)', 'editor-dialog': 'none' }, 'graph details');
    await tab.keyboard.press('Escape');
    await waitFor(async () => !(await openDialog('editor-dialog')), 'graph details to close');
    assert.deepEqual(await blurs(), { page: 'none' }, 'nothing open');

    await tab.click('[data-action="navigation-edit"]');
    await waitFor(() => openDialog('planning-dialog'), 'the planner to open');
    assert.deepEqual(await blurs(), { page: 'blur(3px)', 'planning-dialog': 'none' }, 'the planner');
    // A dialog opened over the planner blurs the planner with its own backdrop.
    await descriptionOver({ page: 'blur(3px)', 'planning-dialog': 'none' }, 'over the planner');
    await close('planning-dialog');

    await selectPictures();
    await tab.click('#preview-cards .preview-card');
    await waitFor(() => openDialog('preview-dialog'), 'the viewer to open');
    assert.deepEqual(await blurs(), { page: 'blur(4px)', 'preview-dialog': 'none' }, 'the viewer');
    await descriptionOver({ page: 'blur(4px)', 'preview-dialog': 'none' }, 'over the viewer');
    await tab.keyboard.press('Escape');
    await waitFor(async () => !(await openDialog('preview-dialog')), 'the viewer to close');

    // Painted by a GPU (or in a browser), the backdrops blur as they always did.
    await mark(null);
    await tab.click('[data-action="edit-graph"]');
    await waitFor(() => openDialog('editor-dialog'), 'graph details to open');
    assert.deepEqual(await blurs(), { page: 'none', 'editor-dialog': 'blur(5px)' }, 'graph details, no mark');
    await tab.keyboard.press('Escape');
    await waitFor(async () => !(await openDialog('editor-dialog')), 'graph details to close');
  } finally {
    await mark(null);
  }
  assert.deepEqual(session.problems, []);
});

/** Every form dialog of the studio: its name, its dialog's id and how a user opens it. */
const formDialogs = [
  ['graph details', 'editor-dialog', () => tab.click('[data-action="edit-graph"]')],
  ['the node editor', 'editor-dialog', () => tab.click('.canvas-tools [data-action="add-node"]')],
  ['the link editor', 'editor-dialog', () => tab.click('.canvas-tools [data-action="add-edge"]')],
  [
    'the detail dialog',
    'detail-dialog',
    async () => {
      await tab.click('#entity-list [data-select-node="point-light"]');
      await tab.click('#preview-hub [data-action="open-details"]');
    },
  ],
  ['the planner', 'planning-dialog', () => tab.click('[data-action="navigation-edit"]')],
  [
    'the attachment viewer',
    'preview-dialog',
    async () => {
      await selectPictures();
      await tab.click('#preview-cards .preview-card');
    },
  ],
];

async function openForm([name, id, open]) {
  await open();
  await waitFor(() => openDialog(id), `${name} to open`);
}

async function closeForm([name, id]) {
  await tab.keyboard.press('Escape');
  await waitFor(async () => !(await openDialog(id)), `${name} to close`);
}

/** The place of the focus among the tab stops of dialog `id`, as a user meets them: { at, last }. */
const focusAmongStops = (id) =>
  tab.evaluate((id) => {
    const dialog = document.getElementById(id);
    const stops = [...dialog.querySelectorAll('button, [href], input, select, textarea, summary, [tabindex]')].filter(
      (element) => element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') && element.getClientRects().length > 0,
    );
    globalThis.stops = stops;
    return { at: stops.indexOf(document.activeElement), last: stops.length - 1 };
  }, id);

test('Tab and Shift+Tab wrap around in every form dialog, however the engine names the key, and nothing beneath takes the focus', { skip, timeout: 120_000 }, async () => {
  // The Tab key as WebKitGTK reports it: Shift+Tab comes as ISO_Left_Tab, its key "Unidentified".
  const engineTab = (shiftKey) =>
    tab.evaluate((shiftKey) => {
      const event = new KeyboardEvent('keydown', { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey, bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(event);
      return event.defaultPrevented;
    }, shiftKey);
  const focusStop = (which) => tab.evaluate((which) => globalThis.stops.at(which).focus(), which);

  for (const form of formDialogs) {
    const [name, id] = form;
    await openForm(form);
    // Every element outside the dialog that the focus reaches, even for a moment.
    await tab.evaluate((id) => {
      const dialog = document.getElementById(id);
      globalThis.focusedOutside = [];
      globalThis.noteOutside = (event) => {
        if (!dialog.contains(event.target)) globalThis.focusedOutside.push(event.target.id || event.target.className || event.target.localName);
      };
      window.addEventListener('focusin', globalThis.noteOutside, true);
    }, id);

    const { last } = await focusAmongStops(id);
    assert.ok(last >= 1, `${name}: ${last + 1} tab stops`);
    await focusStop(0);
    await tab.keyboard.press('Shift+Tab');
    assert.deepEqual(await focusAmongStops(id), { at: last, last }, `${name}: Shift+Tab from the first stop goes to the last`);
    await tab.keyboard.press('Tab');
    assert.deepEqual(await focusAmongStops(id), { at: 0, last }, `${name}: Tab from the last stop goes to the first`);

    assert.equal(await engineTab(true), true, `${name}: WebKitGTK's Shift+Tab on the first stop is taken`);
    assert.deepEqual(await focusAmongStops(id), { at: last, last }, `${name}: WebKitGTK's Shift+Tab from the first stop goes to the last`);
    assert.equal(await engineTab(false), true, `${name}: an unnamed Tab on the last stop is taken`);
    assert.deepEqual(await focusAmongStops(id), { at: 0, last }, `${name}: an unnamed Tab from the last stop goes to the first`);
    await focusStop(last);
    assert.equal(await engineTab(true), false, `${name}: within the dialog, Shift+Tab is left to the engine`);

    const outside = await tab.evaluate(() => {
      window.removeEventListener('focusin', globalThis.noteOutside, true);
      return globalThis.focusedOutside;
    });
    assert.deepEqual(outside, [], `${name}: no element beneath took the focus`);
    await closeForm(form);
  }
  assert.deepEqual(session.problems, []);
});

test('a select-all in a form dialog selects the text of its focused field, or else the dialog\'s own text', { skip, timeout: 60_000 }, async () => {
  // What is selected: its text, and whether any of it lies outside the open dialog `id`.
  const selected = (id) =>
    tab.evaluate((id) => {
      const selection = getSelection();
      const dialog = document.getElementById(id);
      const ranges = Array.from({ length: selection.rangeCount }, (_, at) => selection.getRangeAt(at));
      return { text: selection.toString(), outside: ranges.some((range) => !range.collapsed && !dialog.contains(range.commonAncestorContainer)) };
    }, id);
  const cases = [formDialogs[0], formDialogs[4], formDialogs[5]];
  for (const form of cases) {
    const [name, id] = form;
    await openForm(form);
    await tab.evaluate((id) => document.querySelector(`#${id} button`).focus(), id);
    await tab.keyboard.press('Control+A');
    assert.deepEqual(await tab.evaluate(selectedInDialog, id), { outside: false, empty: false, holdsHeading: true }, `${name}: a select-all on a button selects the dialog's text`);
    await tab.evaluate(() => getSelection().removeAllRanges());
    await tab.click(`#${id} h2`);
    await tab.keyboard.press('Control+A');
    assert.deepEqual(await tab.evaluate(selectedInDialog, id), { outside: false, empty: false, holdsHeading: true }, `${name}: a select-all on the dialog's text selects it`);
    const field = await tab.evaluate((id) => {
      const input = document.querySelector(`#${id} input:not([type]), #${id} input[type="text"]`);
      input?.focus();
      return input?.value ?? null;
    }, id);
    if (field !== null) {
      await tab.keyboard.press('Control+A');
      const range = await tab.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd]);
      assert.deepEqual(range, [0, field.length], `${name}: a select-all in a text field selects its text`);
    }
    await closeForm(form);
    assert.equal((await selected(id)).text, '', `${name}: nothing stays selected after closing`);
  }
  assert.deepEqual(session.problems, []);
});

test('the page shortcuts do nothing while a modal dialog is open', { skip, timeout: 60_000 }, async () => {
  const collapsed = () => tab.evaluate(() => document.querySelector('.graph-layout').classList.contains('sidebar-collapsed'));
  const focusIn = (id) => tab.evaluate((id) => document.getElementById(id).contains(document.activeElement), id);
  // The viewer opens from the selected node's card, the sidebar collapsed.
  await selectPictures();
  const viewer = ['the attachment viewer', 'preview-dialog', () => tab.click('#preview-cards .preview-card')];
  const savedGraphs = ['the saved graphs, shown with showModal()', 'editor-dialog', () => tab.click('[data-action="saved-graphs"]')];
  await tab.click('[data-action="toggle-sidebar"]');
  assert.equal(await collapsed(), true);
  try {
    for (const form of [formDialogs[0], formDialogs[4], viewer, savedGraphs]) {
      const [name, id] = form;
      await openForm(form);
      await tab.keyboard.press('Control+K');
      assert.equal(await collapsed(), true, `${name}: Ctrl+K leaves the sidebar beneath collapsed`);
      assert.equal(await focusIn(id), true, `${name}: the focus stays in the dialog`);
      await closeForm(form);
    }
    // With no dialog open, Ctrl+K goes to the search field.
    await tab.keyboard.press('Control+K');
    assert.equal(await collapsed(), false);
    assert.equal(await tab.evaluate(() => document.activeElement.id), 'search');
  } finally {
    if (await collapsed()) await tab.click('[data-action="toggle-sidebar"]');
  }
  assert.deepEqual(session.problems, []);
});

test('the detail dialog closed and opened again in one task keeps its new opening', { skip, timeout: 60_000 }, async () => {
  const details = formDialogs[3];
  await openForm(details);
  await tab.evaluate(() => {
    document.querySelector('#detail-dialog [data-action="close-detail"]').click();
    document.querySelector('#preview-hub [data-action="open-details"]').click();
  });
  // The close event of the first opening has come by the next frame.
  await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  const grip = () => tab.evaluate(() => document.querySelector('#detail-dialog > .dialog-resize') !== null);
  assert.equal(await openDialog('detail-dialog'), true);
  assert.equal(await grip(), true, 'the dialog can still be moved and resized');
  // A change drawn again (the node's two files moved down and back by the keyboard) keeps them open.
  const files = () => tab.evaluate(() => [...document.querySelectorAll('#detail-dialog .attachment-card')].map((card) => card.dataset.sortRow));
  const order = await files();
  await tab.focus('#detail-dialog [data-sort-handle]');
  await tab.keyboard.press('ArrowDown');
  assert.equal(await openDialog('detail-dialog'), true, 'the details stay open when the studio draws them again');
  await tab.keyboard.press('ArrowUp');
  assert.deepEqual(await files(), order);
  await closeForm(details);
  assert.deepEqual(session.problems, []);
});
