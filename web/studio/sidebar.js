// The node sidebar: node-type and link-type filters with counts, the search field, the node list,
// and collapsing the whole sidebar.

import { escapeHtml, isolatedHtml } from '../shared/dom.js';
import { resolveAppearance } from '../shared/model.js';
import { revealLookup } from '../shared/validation.js';
import { nodeSymbolHtml } from '../shared/visuals.js';
import { indexById } from '../shared/view/lookup.js';
import { modalDialog } from '../shared/view/modal-form.js';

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
    return `<button class="${classes}" type="button" ${attribute}="${escapeHtml(value)}" aria-pressed="${current}"><i class="filter-swatch"${swatch}></i><span class="filter-label" dir="auto">${escapeHtml(label)}</span><span class="count">${count}</span></button>`;
  };
  return [
    button('all', allLabel, items.length, null, true),
    ...types.map((type) => button(type.id, type.label, counts.get(type.id) ?? 0, type.color ?? '', false)),
  ].join('');
}

/** The markup of one node row; `active` marks the selected node's row. */
export function entityRowHtml(node, type, symbol, appears, active) {
  return `<button class="entity-row${active ? ' active' : ''}" type="button" data-select-node="${escapeHtml(node.id)}">${symbol}<span class="entity-text"><strong dir="auto">${escapeHtml(node.label)}</strong><small>${isolatedHtml(type?.label ?? '')}${escapeHtml(appears)}</small></span></button>`;
}

/** The text of the empty node list: nothing matches, or the document has no nodes. */
function emptyListText(graph) {
  return graph.nodes.length > 0 ? 'No nodes match this view.' : 'No nodes yet. Add one to begin.';
}

/**
 * The node list's rows, in document order: nodes that pass the filters (and, presenting, are
 * revealed), each as { id, html }; the row of the node whose id is `selected` is marked active.
 * `symbolOf` answers a node's symbol markup for its resolved appearance.
 */
export function nodeListRows(view, selected = null, symbolOf = nodeSymbolHtml) {
  const { state } = view;
  const nodeTypes = indexById(state.graph.nodeTypes);
  const reveal = state.timelineActive ? revealLookup(state.graph) : null;
  const rows = [];
  for (const node of state.graph.nodes) {
    if (!view.matchesEntityFilters(node)) continue;
    const position = reveal ? reveal(node) : 0;
    const revealed = !reveal || position <= state.timelinePosition;
    if (state.presentationMode && !revealed) continue;
    const type = nodeTypes.get(node.typeId);
    const appears = revealed ? '' : ` · Appears at ${position}%`;
    rows.push({ id: node.id, html: entityRowHtml(node, type, symbolOf(resolveAppearance(node, type)), appears, node.id === selected) });
  }
  return rows;
}

/** The node list's markup as one text (the selected node's row marked active). */
export function nodeListHtml(view) {
  const { state } = view;
  const selected = state.selection?.kind === 'node' ? state.selection.id : null;
  const rows = nodeListRows(view, selected);
  if (rows.length === 0) return `<div class="empty-list">${emptyListText(state.graph)}</div>`;
  return rows.map(({ html }) => html).join('');
}

/**
 * Puts `elements` into `parent` as its children, in that order, moving only what is out of place
 * and removing every other child.
 */
function placeChildren(parent, elements) {
  const wanted = new Set(elements);
  for (let child = parent.firstChild; child !== null; ) {
    const next = child.nextSibling;
    if (!wanted.has(child)) parent.removeChild(child);
    child = next;
  }
  let cursor = parent.firstChild;
  for (const element of elements) {
    if (element === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(element, cursor);
  }
}

/**
 * The sidebar's renderer over the engine `view`: redraws both filter lists and the node list,
 * then the picture's highlighting. Work follows what changed: a filter list is rewritten only
 * when its markup differs, a node row is rebuilt only when its own markup differs, and a change
 * of the selection alone moves the row's `active` mark.
 */
export function createSidebar(view, page = globalThis.document) {
  const filterMarkup = new Map();
  // Node id -> { html, element } of the rows on the page (html without the active mark).
  let rowCache = new Map();
  let activeRow = null;
  // Symbol markup by appearance: many nodes share few looks, and an icon's markup is long.
  const symbols = new Map();
  const symbolOf = (appearance) => {
    const visual = appearance.visual;
    const key = [appearance.color, appearance.shape, visual?.kind, visual?.kind === 'image' ? visual.dataUrl : visual?.name].join('\u0000');
    let markup = symbols.get(key);
    if (markup === undefined) {
      if (symbols.size > 4096) symbols.clear();
      markup = nodeSymbolHtml(appearance);
      symbols.set(key, markup);
    }
    return markup;
  };

  function writeFilters(id, markup) {
    const element = page.getElementById(id);
    if (filterMarkup.get(id) === markup && element.childElementCount > 0) return;
    element.innerHTML = markup;
    filterMarkup.set(id, markup);
  }

  function renderNodeList() {
    const list = page.getElementById('entity-list');
    const { state } = view;
    const rows = nodeListRows(view, null, symbolOf);
    if (rows.length === 0) {
      const text = emptyListText(state.graph);
      const current = list.firstElementChild;
      if (list.childElementCount !== 1 || !current.classList.contains('empty-list') || current.textContent !== text) {
        list.innerHTML = `<div class="empty-list">${text}</div>`;
      }
      rowCache = new Map();
      activeRow = null;
      return;
    }
    const next = new Map();
    const fresh = [];
    for (const row of rows) {
      const known = rowCache.get(row.id);
      if (known && known.html === row.html && known.element.parentNode === list && !next.has(row.id)) {
        next.set(row.id, known);
      } else {
        const entry = { html: row.html, element: null };
        fresh.push(entry);
        // A repeated id keeps its own row: the key becomes unique to this position.
        next.set(next.has(row.id) ? Symbol(row.id) : row.id, entry);
      }
    }
    if (fresh.length > 0) {
      const template = page.createElement('template');
      template.innerHTML = fresh.map((entry) => entry.html).join('');
      const made = template.content.children;
      fresh.forEach((entry, index) => {
        entry.element = made[index];
      });
    }
    placeChildren(list, [...next.values()].map((entry) => entry.element));
    rowCache = next;

    const selected = state.selection?.kind === 'node' ? state.selection.id : null;
    const wantedActive = selected === null ? null : rowCache.get(selected)?.element ?? null;
    if (activeRow !== wantedActive || (wantedActive && !wantedActive.classList.contains('active'))) {
      if (activeRow?.parentNode === list) activeRow.classList.remove('active');
      wantedActive?.classList.add('active');
      activeRow = wantedActive;
    }
  }

  return function renderSidebar() {
    const { state } = view;
    writeFilters('type-filters', filterListHtml(state.graph.nodeTypes, state.graph.nodes, state.typeFilter, 'data-filter', 'All nodes'));
    writeFilters('link-type-filters', filterListHtml(state.graph.edgeTypes, state.graph.edges, state.linkTypeFilter, 'data-link-filter', 'All links'));
    renderNodeList();
    view.highlightGraph();
  };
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
export function bindSearch(view, renderSidebar, page = globalThis.document) {
  const search = page.getElementById('search');
  search.addEventListener('input', () => {
    view.state.search = search.value.trim().toLowerCase();
    renderSidebar();
  });
  page.addEventListener('keydown', (event) => {
    if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== 'k' || view.state.presentationMode || modalDialog(page)) return;
    event.preventDefault();
    setSidebarCollapsed(false, page);
    search.focus();
  });
}
