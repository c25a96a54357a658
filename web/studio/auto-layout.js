// The "Auto layout" dialog and applying a layout to the open graph. In 2D the studio rearranges
// the nodes (force, circle or hierarchy, optionally untangled); in 3D only the spacing applies.

import { escapeHtml } from '../shared/dom.js';
import { computeLayout, spacingFactors } from '../shared/layouts.js';
import { openEditor, selectFieldHtml } from './editor-form.js';

const algorithms = [
  ['force', 'Force'],
  ['circle', 'Circle'],
  ['hierarchy', 'Hierarchy'],
];
const spacings = [
  ['compact', 'Compact'],
  ['normal', 'Normal'],
  ['spacious', 'Spacious'],
];
const descriptions = {
  force: 'Connected nodes pull together; other nodes spread apart.',
  circle: 'Places nodes around a circle.',
  hierarchy: 'Directed links flow from left to right. Cycles share a column; undirected links do not set the order.',
};

/** The remembered choice when the studio starts. */
export function initialLayoutOptions() {
  return { algorithm: 'force', spacing: 'normal', reduceCrossings: true };
}

/** True while an automatic layout may not run: no nodes, a running timeline, or presenting. */
export function layoutUnavailable(state) {
  return state.graph.nodes.length === 0 || state.timelineActive || state.presentationMode;
}

/** The studio's layout operations over the studio record `app` ({view, studio, ops}). */
export function createAutoLayout(app) {
  const { view, studio } = app;
  const { state } = view;

  function applyLayout(options) {
    if (layoutUnavailable(state)) return;
    state.pointer = null;
    if (state.viewMode === '3d') {
      state.graph3dSpacing = spacingFactors[options.spacing];
      view.destroy3D();
      state.graph3dPositions = new Map();
    } else {
      const layout = computeLayout(state.graph, options);
      state.simulation?.stop();
      state.positions = new Map(layout.map(({ id, x, y }) => [id, { x, y }]));
      state.simNodes = [];
      studio.layoutOptions = { ...options };
    }
    view.renderGraph();
    app.ops.markChanged();
  }

  function openAutoLayout() {
    if (layoutUnavailable(state)) return;
    const flat = state.viewMode !== '3d';
    const remembered = studio.layoutOptions;
    const spacing = flat
      ? remembered.spacing
      : (Object.keys(spacingFactors).find((key) => spacingFactors[key] === state.graph3dSpacing) ?? 'normal');
    const algorithm = flat ? remembered.algorithm : 'force';
    const choices = selectFieldHtml('algorithm', 'Layout', flat ? algorithms : algorithms.slice(0, 1), algorithm)
      .replace('<select ', '<select aria-describedby="layout-description" ');
    const extra = flat
      ? `<label class="check-field"><input type="checkbox" name="reduce-crossings" aria-describedby="crossing-hint"${remembered.reduceCrossings ? ' checked' : ''}> Reduce line crossings</label>
         <p id="crossing-hint" class="muted-copy">Tries to untangle links. Some crossings may remain.</p>`
      : '<p class="muted-copy">Circle, Hierarchy, and crossing reduction are available in 2D.</p>';
    const form = openEditor(app, {
      title: 'Auto layout',
      kicker: `${flat ? '2D' : '3D'} / LAYOUT`,
      body: `${choices}<p id="layout-description" class="muted-copy">${escapeHtml(descriptions[algorithm])}</p>${selectFieldHtml('spacing', 'Spacing', spacings, spacing)}${extra}`,
      submit(data) {
        applyLayout({
          algorithm: String(data.get('algorithm')),
          spacing: String(data.get('spacing')),
          reduceCrossings: flat && data.get('reduce-crossings') !== null,
        });
      },
      fullRender: false,
    });
    form.closest('dialog').querySelector('button[type="submit"]').textContent = 'Apply layout';
    const select = form.querySelector('[name="algorithm"]');
    select.addEventListener('change', () => {
      form.querySelector('#layout-description').textContent = descriptions[select.value] ?? '';
    });
  }

  return { applyLayout, openAutoLayout };
}
