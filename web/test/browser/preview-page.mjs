// Entry of the preview test page's bundle (built by preview-viewer.test.mjs and served in place of
// app.js beside the real studio markup): one view engine whose attachments load from the page's
// built-in example files, with transcripts the test hands in, and a loader for any document.
import { createGraphView } from '../../shared/view/create-view.js';
import { parseTranscript } from '../../shared/transcript.js';

const transcripts = new Map();

const view = createGraphView({
  graph: { nodes: [], edges: [], nodeTypes: [], edgeTypes: [], attachments: [] },
  attachments: {
    url: (attachment) => (attachment.path.startsWith('assets/') ? `/builtin/${attachment.path}` : null),
    async transcript(attachment) {
      const text = transcripts.get(attachment?.id);
      if (text === undefined) throw new Error('No such transcript here.');
      return parseTranscript(text);
    },
  },
  hooks: {},
});

// The page shows one document, loaded once.
function load(graph) {
  view.state.graph = graph;
  view.state.positions = new Map(graph.layout.positions2d.map(({ id, x, y }) => [id, { x, y }]));
  view.renderGraph();
}

document.addEventListener('click', (event) => {
  const element = event.target.closest?.('[data-action]');
  if (element) view.handleAction(element.getAttribute('data-action'), element);
});

globalThis.previewTest = { view, load, transcripts };
