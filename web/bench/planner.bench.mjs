// Times building the planning dialog's text for the example grown 100 times (2,400 nodes, 3,300
// links, 1,200 attachments, a plan of 3,200 points): the library of items and the strip of points,
// with step labels that search the document's lists each time and with labels over indexes built
// once. Run on demand: node web/bench/planner.bench.mjs

import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { createStepLabelText, stepLabel } from '../shared/view/navigation-steps.js';
import { plannerHtml } from '../studio/planning/planner-markup.js';
import { createPlanStepSymbol } from '../studio/planning/step-symbol.js';
import { planLibrary, workingCopy } from '../studio/planning/working-copy.js';

const copies = 100;
const runs = 5;

/** The example with every item copied `copies` times under fresh ids, links and plan rewired. */
function grownExample() {
  const example = JSON.parse(readFileSync(new URL('../../example/graph.json', import.meta.url), 'utf8'));
  const grown = { ...example, nodes: [], edges: [], attachments: [], navigation: { steps: [] } };
  for (let copy = 0; copy < copies; copy += 1) {
    const id = (value) => `${value}-${copy}`;
    grown.attachments.push(...example.attachments.map((attachment) => ({ ...attachment, id: id(attachment.id) })));
    const withFiles = (item) => ({ ...item, id: id(item.id), attachmentIds: (item.attachmentIds ?? []).map(id) });
    grown.nodes.push(...example.nodes.map(withFiles));
    grown.edges.push(...example.edges.map((edge) => ({ ...withFiles(edge), sourceId: id(edge.sourceId), targetId: id(edge.targetId) })));
    grown.navigation.steps.push(
      ...example.navigation.steps.map((step) => ({
        ...step,
        ...(step.id === undefined ? {} : { id: id(step.id) }),
        ...(step.attachmentId === undefined ? {} : { attachmentId: id(step.attachmentId) }),
      })),
    );
  }
  return grown;
}

function time(what, build) {
  const taken = [];
  let length = 0;
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    length = build().length;
    taken.push(performance.now() - started);
  }
  taken.sort((a, b) => a - b);
  console.log(`${what}: median ${taken[runs >> 1].toFixed(1)} ms, best ${taken[0].toFixed(1)} ms (${length} characters)`);
}

const document = grownExample();
console.log(
  `${document.nodes.length} nodes, ${document.edges.length} links, ${document.attachments.length} attachments, ` +
    `${document.navigation.steps.length} plan points`,
);
const dialogText = (label) => plannerHtml(planLibrary(document), workingCopy(document), { label, symbol: createPlanStepSymbol(document) });
time('labels searching the lists', () => dialogText((step) => stepLabel(document, step)));
time('labels over indexes', () => dialogText(createStepLabelText(document)));
