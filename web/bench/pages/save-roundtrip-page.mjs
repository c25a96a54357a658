// The page of the save round-trip benchmark, served by graph-testhost: it builds a large valid graph
// and saves it the way the studio's autosave does (the snapshot of saving.js, then the bridge's
// saveGraph), over a shell object that does what the host's page-side object does for invoke
// (JSON.stringify of the arguments, POST /invoke/NAME, the reply's text parsed), with each step
// timed by performance.now(). The host's Server-Timing header gives its own part.
// Driven from outside, it offers saveBench.build(bytes) and saveBench.save(); opened with
// ?saves=N&bytes=B it runs by itself (a build, a first save, N saves) and writes its results to the
// console as one line: "save-roundtrip-result " + the URI-encoded JSON {bytes, first, runs}.
import { createNativeBridge } from '../../studio/bridge.js';
import { saveSnapshot } from '../../studio/saving.js';

let last = null; // the parts of the last invoke

function timedShell(shell) {
  return {
    assetURL: shell.assetURL,
    listen: shell.listen,
    destroyWindow: shell.destroyWindow,
    async invoke(command, args = {}) {
      const started = performance.now();
      const body = JSON.stringify(args ?? {});
      const stringified = performance.now();
      const response = await fetch(`/invoke/${encodeURIComponent(String(command))}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body,
      });
      const answered = performance.now();
      const text = await response.text();
      const read = performance.now();
      let value = null;
      try {
        value = text === '' ? null : JSON.parse(text);
      } catch {
        value = text;
      }
      const parsed = performance.now();
      last = {
        stringify: stringified - started,
        request: answered - stringified,
        download: read - answered,
        parse: parsed - read,
        sent: body.length,
        received: text.length,
        server: response.headers.get('Server-Timing'),
      };
      if (response.ok) return value;
      throw typeof value === 'string' ? value : `${response.status} ${text}`;
    },
  };
}

/** A valid graph of `bytes` bytes of compact JSON: many people with long notes, linked in pairs. */
function largeGraph(bytes) {
  const notes = 'n'.repeat(600);
  const graph = {
    schemaVersion: 1,
    graph: { id: 'graph-save-bench', title: 'Large graph', description: '', updatedAt: new Date().toISOString() },
    nodeTypes: [{ id: 'person', label: 'Person', color: '#80c6df', shape: 'circle' }],
    edgeTypes: [{ id: 'link', label: 'linked to', color: '#ed8679', directed: true }],
    nodes: [],
    edges: [],
    attachments: [],
  };
  const count = Math.floor(bytes / 1200);
  for (let i = 0; i < count; i += 1) {
    graph.nodes.push({ id: `node-${i}`, typeId: 'person', label: `Person ${i}`, notes, properties: { role: 'witness' }, attachmentIds: [] });
  }
  for (let i = 0; i + 1 < count; i += 2) {
    graph.edges.push({ id: `edge-${i}`, sourceId: `node-${i}`, targetId: `node-${i + 1}`, typeId: 'link', status: 'reported', notes, attachmentIds: [] });
  }
  const size = JSON.stringify(graph).length;
  if (size > bytes) throw new Error(`the graph is already ${size} bytes`);
  graph.graph.description = 'd'.repeat(bytes - size);
  return graph;
}

const bridge = createNativeBridge(timedShell(globalThis.vantrelShell), {
  presentationName: (title) => title,
  checkPortablePaths: () => {},
});
const view = { state: { graph: null }, captureLayout() {} };

globalThis.saveBench = {
  build(bytes) {
    view.state.graph = largeGraph(bytes);
    return JSON.stringify(view.state.graph).length;
  },
  /** One autosave of the graph (an edit first changes its time stamp); answers its timed parts. */
  async save() {
    view.state.graph.graph.updatedAt = new Date().toISOString();
    const started = performance.now();
    const { graph, assets } = saveSnapshot(view, new Map());
    const snapped = performance.now();
    await bridge.saveGraph(graph, assets);
    const saved = performance.now();
    const invoke = last.stringify + last.request + last.download + last.parse;
    return { ...last, snapshot: snapped - started, total: saved - started, adopt: saved - snapped - invoke };
  },
};

const wanted = new URLSearchParams(globalThis.location.search);
if (wanted.has('saves')) {
  globalThis.addEventListener('load', async () => {
    let result;
    try {
      const bytes = globalThis.saveBench.build(Number(wanted.get('bytes')));
      const first = await globalThis.saveBench.save();
      const runs = [];
      for (let i = 0; i < Number(wanted.get('saves')); i += 1) runs.push(await globalThis.saveBench.save());
      result = { bytes, first, runs };
    } catch (error) {
      result = { error: String(error?.message ?? error) };
    }
    console.log(`save-roundtrip-result ${encodeURIComponent(JSON.stringify(result))}`);
  });
}
