// Entry of the sidebar test page's bundle (built with esbuild by sidebar.test.mjs and served in
// place of app.js beside the real studio markup): the studio's sidebar renderer over a small
// engine stand-in whose state the test changes, with the one-pass markup of the same state to
// compare with.
import { matchesEntityFilters } from '../../shared/view/filters.js';
import { createSidebar, filterListHtml, nodeListHtml } from '../../studio/sidebar.js';

const state = {
  graph: { nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] },
  selection: null,
  typeFilter: 'all',
  linkTypeFilter: 'all',
  search: '',
  presentationMode: false,
  timelineActive: false,
  timelinePosition: 0,
};
let highlights = 0;
const view = {
  state,
  matchesEntityFilters: (node) => matchesEntityFilters(state, node),
  highlightGraph: () => {
    highlights += 1;
  },
};
const render = createSidebar(view);
const $ = (id) => document.getElementById(id);

globalThis.sidebarTest = {
  // Applies `change` (a function body over `state`), renders, and answers what the page shows
  // beside what one pass over the whole state draws.
  step(change) {
    new Function('state', change)(state);
    render();
    return {
      list: $('entity-list').innerHTML,
      expectedList: nodeListHtml(view),
      types: $('type-filters').innerHTML,
      expectedTypes: filterListHtml(state.graph.nodeTypes, state.graph.nodes, state.typeFilter, 'data-filter', 'All nodes'),
      links: $('link-type-filters').innerHTML,
      expectedLinks: filterListHtml(state.graph.edgeTypes, state.graph.edges, state.linkTypeFilter, 'data-link-filter', 'All links'),
      highlights,
    };
  },
  // Tags every row element, so that a later check can tell kept rows from rebuilt ones.
  tagRows() {
    for (const row of $('entity-list').children) row.tagged = true;
  },
  taggedRows: () => [...$('entity-list').children].filter((row) => row.tagged).map((row) => row.getAttribute('data-select-node')),
  filtersTagged() {
    return [$('type-filters'), $('link-type-filters')].map((list) => list.firstElementChild?.tagged === true);
  },
  tagFilters() {
    for (const list of [$('type-filters'), $('link-type-filters')]) list.firstElementChild.tagged = true;
  },
};
