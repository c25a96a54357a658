// The node sidebar: node-type and link-type filters with counts, the search field, the node list,
// and collapsing the whole sidebar.

import { escapeHtml } from '../shared/dom.js';
import { resolveAppearance } from '../shared/model.js';
import { revealLookup } from '../shared/validation.js';
import { nodeSymbolHtml } from '../shared/visuals.js';
import { indexById } from '../shared/view/lookup.js';

/**
 * One filter list: the "all" button and one button per type, in document order, each with its
 * count of items; `attribute` is data-filter or data-link-filter.
 */
export function filterListHtml(types, items, active, attribute, allLabel) {
  const counts = new Map();
  for (const item of items) counts.set(item.typeId, (counts.get(item.typeId) ?? 0) + 1);
  const button = (value, label, count, colour, all) => {
    const current = active === value;
    const classes = `filter-item${all ? ' all' : ''}${current ? ' active' : ''}`;
    const swatch = colour === null ? '' : ` style="--swatch:${escapeHtml(colour)}"`;
    return `<button class="${classes}" type="button" ${attribute}="${escapeHtml(value)}" aria-pressed="${current}"><i class="filter-swatch"${swatch}></i>${escapeHtml(label)}<span class="count">${count}</span></button>`;
  };
  return [
    button('all', allLabel, items.length, null, true),
    ...types.map((type) => button(type.id, type.label, counts.get(type.id) ?? 0, type.color ?? '', false)),
  ].join('');
}

/** The node list's rows: nodes that pass the filters (and, presenting, are revealed). */
export function nodeListHtml(view) {
  const { state } = view;
  const nodeTypes = indexById(state.graph.nodeTypes);
  const reveal = state.timelineActive ? revealLookup(state.graph) : null;
  const selected = state.selection?.kind === 'node' ? state.selection.id : null;
  const rows = [];
  for (const node of state.graph.nodes) {
    if (!view.matchesEntityFilters(node)) continue;
    const position = reveal ? reveal(node) : 0;
    const revealed = !reveal || position <= state.timelinePosition;
    if (state.presentationMode && !revealed) continue;
    const type = nodeTypes.get(node.typeId);
    const appears = revealed ? '' : ` · Appears at ${position}%`;
    rows.push(
      `<button class="entity-row${node.id === selected ? ' active' : ''}" type="button" data-select-node="${escapeHtml(node.id)}">${nodeSymbolHtml(resolveAppearance(node, type))}<span class="entity-text"><strong>${escapeHtml(node.label)}</strong><small>${escapeHtml(type?.label ?? '')}${escapeHtml(appears)}</small></span></button>`,
    );
  }
  if (rows.length > 0) return rows.join('');
  const text = state.graph.nodes.length > 0 ? 'No nodes match this view.' : 'No nodes yet. Add one to begin.';
  return `<div class="empty-list">${text}</div>`;
}

/** Redraws both filter lists and the node list, then the picture's highlighting. */
export function renderSidebar(view, page = globalThis.document) {
  const { state } = view;
  page.getElementById('type-filters').innerHTML = filterListHtml(
    state.graph.nodeTypes, state.graph.nodes, state.typeFilter, 'data-filter', 'All nodes',
  );
  page.getElementById('link-type-filters').innerHTML = filterListHtml(
    state.graph.edgeTypes, state.graph.edges, state.linkTypeFilter, 'data-link-filter', 'All links',
  );
  page.getElementById('entity-list').innerHTML = nodeListHtml(view);
  view.highlightGraph();
}

/** Collapses or expands the sidebar, keeping the keyboard focus out of a hidden sidebar. */
export function setSidebarCollapsed(collapsed, page = globalThis.document) {
  const sidebar = page.getElementById('entity-sidebar');
  const toggle = page.querySelector('[data-action="toggle-sidebar"]');
  if (collapsed && sidebar.contains(page.activeElement)) toggle.focus({ preventScroll: true });
  page.querySelector('.graph-layout').classList.toggle('sidebar-collapsed', collapsed);
  sidebar.inert = collapsed;
  sidebar.setAttribute('aria-hidden', String(collapsed));
  toggle.setAttribute('aria-expanded', String(!collapsed));
  const label = `${collapsed ? 'Expand' : 'Collapse'} node sidebar`;
  toggle.setAttribute('aria-label', label);
  toggle.title = label;
}

/** True while the sidebar is collapsed. */
export function sidebarCollapsed(page = globalThis.document) {
  return page.querySelector('.graph-layout').classList.contains('sidebar-collapsed');
}

/** The search field narrows the list and the picture; Cmd/Ctrl+K jumps to it. */
export function bindSearch(view, page = globalThis.document) {
  const search = page.getElementById('search');
  search.addEventListener('input', () => {
    view.state.search = search.value.trim().toLowerCase();
    renderSidebar(view, page);
  });
  page.addEventListener('keydown', (event) => {
    if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== 'k' || view.state.presentationMode) return;
    event.preventDefault();
    setSidebarCollapsed(false, page);
    search.focus();
  });
}
