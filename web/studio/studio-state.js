// The studio's own state around the view engine, and making the page inert while an operation
// that must not be interrupted runs.

import { initialLayoutOptions } from './auto-layout.js';

/**
 * The studio state with its initial values; `graphAssets` maps attachment paths to records and
 * `objectUrls` holds the page-made URLs of the open graph, revoked when another graph opens.
 */
export function createStudioState() {
  return {
    graphAssets: new Map(),
    isDirty: false,
    changeCount: 0,
    saveStatus: 'idle',
    saveErrorText: '',
    detailsOpen: false,
    detailFormKey: null,
    attachTarget: null,
    transcriptTarget: null,
    layoutOptions: initialLayoutOptions(),
    busy: false,
    savedGraphList: [],
    pendingDeletion: null,
    deleting: false,
    appInert: false,
    exporting: false,
    exportController: null,
    objectUrls: new Map(),
  };
}

/** Makes the page inert (no click or key reaches it) or live again. */
export function setInert(studio, inert, page = globalThis.document) {
  studio.appInert = inert;
  for (const id of ['app', 'editor-dialog', 'planning-dialog']) {
    const element = page.getElementById(id);
    if (element) element.inert = inert;
  }
}
