// The AI starter: the assembled prompt (instructions, schema block, example block), the fictional
// example document, and copying with and without clipboard access.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { validateGraph } from '../shared/validation.js';
import { exampleGraph } from '../studio/ai-starter/example-graph.js';
import { aiPrompt, aiPromptText, assemblePrompt, graphFolderSchema } from '../studio/ai-starter/prompt.js';
import { copyPrompt } from '../studio/ai-starter/install.js';
import { copyStatusText } from '../studio/ai-starter/markup.js';

test('the prompt is the instructions, the schema block and the example block, in order', async () => {
  const schemaFile = JSON.parse(await readFile(new URL('../../desktop/src/validation/graph_schema.json', import.meta.url), 'utf8'));
  assert.deepEqual(graphFolderSchema, schemaFile);
  assert.equal(graphFolderSchema.title, 'Vantrel Graph folder format, version 1');
  const expected =
    `${aiPromptText.trim()}\n\nVANTREL GRAPH JSON SCHEMA\n\n${JSON.stringify(schemaFile, null, 2)}\n` +
    `\nFICTIONAL FORMAT EXAMPLE — replace with my topic; use a new graph ID\n\n${JSON.stringify(exampleGraph, null, 2)}\n`;
  assert.equal(aiPrompt, expected);
  assert.ok(aiPrompt.startsWith('Please create a thoughtful, readable graph for Vantrel Graph, a local graph editor'));
  assert.ok(aiPrompt.endsWith('}\n') && !aiPrompt.endsWith('\n\n'));
  assert.equal(assemblePrompt('  a \n', { s: 1 }, { e: 2 }), 'a\n\nVANTREL GRAPH JSON SCHEMA\n\n{\n  "s": 1\n}\n\nFICTIONAL FORMAT EXAMPLE — replace with my topic; use a new graph ID\n\n{\n  "e": 2\n}\n');
});

test('the instructions carry the brief placeholders and every section', () => {
  const lines = aiPromptText.trim().split('\n');
  const brief = lines.indexOf('MY BRIEF — replace these placeholders before starting:');
  assert.ok(brief > 0);
  const labels = ['Topic / question:', 'Audience / purpose:', 'Source material:', 'Desired scope:', 'Attachments:', 'Story:'];
  labels.forEach((label, index) => assert.match(lines[brief + 1 + index], new RegExp(`^${label.replace('/', '\\/')} \\[[^\\]]+\\]$`)));
  const sections = ['DESIGN THE GRAPH', 'FILE CONTRACT', 'ATTACHMENTS ARE OPTIONAL', 'CHECK BEFORE DELIVERING', 'DELIVER'];
  let at = brief;
  for (const [heading, rules] of [[sections[0], 8], [sections[1], 4], [sections[2], 5], [sections[3], 4]]) {
    at = lines.indexOf(heading, at);
    assert.ok(at > 0, heading);
    for (let rule = 1; rule <= rules; rule += 1) assert.ok(lines[at + rule].startsWith(`${rule}. `), `${heading} ${rule}`);
    assert.equal(lines[at + rules + 1], '', `${heading} has ${rules} rules`);
  }
  assert.ok(lines.indexOf('DELIVER', at) > at);
  for (const phrase of ['"graph.schema.json"', 'AI-generated illustration', '"Saved locally"', 'Import graph', 'Ulmarod audio-transcript version 1']) {
    assert.ok(aiPromptText.includes(phrase), phrase);
  }
});

test('the fictional example is a valid graph with the documented structure', () => {
  assert.deepEqual(validateGraph(exampleGraph), []);
  const { graph, nodeTypes, edgeTypes, nodes, edges, layout, timeline } = exampleGraph;
  assert.equal(graph.id, 'example-community-garden-v1');
  assert.equal(graph.title, 'Community garden · fictional example');
  assert.match(graph.description, /entirely fictional/);
  assert.deepEqual(
    nodeTypes.map(({ id, label, color, shape }) => [id, label, color, shape]),
    [['person', 'Person', '#357CA5', 'circle'], ['project', 'Project', '#598254', 'square'], ['activity', 'Activity', '#B77825', 'diamond']],
  );
  assert.deepEqual(
    edgeTypes.map(({ id, label, color, directed }) => [id, label, color, directed]),
    [['coordinates', 'coordinates', '#357CA5', true], ['part-of', 'part of', '#598254', true], ['prepares', 'prepares for', '#B77825', true]],
  );
  assert.deepEqual(
    nodes.map((node) => [node.typeId, node.revealAt, node.appearance?.size]),
    [['project', undefined, 26], ['person', 20, undefined], ['person', 20, undefined], ['activity', 45, undefined], ['activity', 75, undefined]],
  );
  assert.deepEqual(nodes.slice(3).map((node) => node.label), ['Planning workshop', 'Planting day']);
  for (const node of nodes) {
    assert.match(node.notes, /fictional|illustrative/i);
    assert.deepEqual([node.properties, node.attachmentIds], [{}, []]);
  }
  assert.ok(edges.every((edge) => edge.status === 'illustrative' && edge.notes !== ''));
  assert.deepEqual(edges.map((edge) => [edge.typeId, edge.revealAt]), [
    ['coordinates', undefined], ['coordinates', undefined], ['part-of', undefined], ['part-of', undefined], ['prepares', 90],
  ]);
  assert.deepEqual(exampleGraph.attachments, []);
  assert.equal(exampleGraph.navigation, undefined);
  assert.equal(layout.mode, '2d');
  assert.deepEqual(layout.positions2d.map(({ x, y }) => [x, y]), [[0, -180], [-420, 0], [420, 0], [-170, 0], [170, 0]]);
  assert.deepEqual(layout.positions3d.map(({ x, y, z }) => [x, y, z]), [[0, 180, 0], [-420, 0, 0], [420, 0, 0], [-170, 0, 0], [170, 0, 0]]);
  assert.equal(timeline.duration, 20);
  assert.deepEqual(timeline.markers.map(({ label, at }) => `${label} ${at}`), ['The project 0', 'The people 20', 'Planning 45', 'Planting 75', 'The connection 90']);
});

test('copying answers true, or selects the whole prompt when the clipboard refuses', async () => {
  const calls = [];
  const textarea = { value: aiPrompt, focus: () => calls.push('focus'), select: () => calls.push('select') };
  let written = null;
  assert.equal(await copyPrompt(textarea, { writeText: async (text) => (written = text) }), true);
  assert.equal(written, aiPrompt);
  assert.deepEqual(calls, []);
  for (const clipboard of [{ writeText: async () => Promise.reject(new Error('NotAllowedError')) }, undefined]) {
    calls.length = 0;
    assert.equal(await copyPrompt(textarea, clipboard), false);
    assert.deepEqual(calls, ['focus', 'select']);
  }
  assert.equal(copyStatusText(true), 'Copied. Paste into your AI and replace the brief placeholders.');
  assert.match(copyStatusText(false), /Ctrl\+C or ⌘C/);
});

test('the built-in example has the documented structure', async () => {
  const demo = JSON.parse(await readFile(new URL('../../example/graph.json', import.meta.url), 'utf8'));
  const tally = (items, key) => Object.fromEntries([...new Set(items.map(key))].map((value) => [value, items.filter((item) => key(item) === value).length]));
  assert.equal(demo.schemaVersion, 1);
  assert.equal(demo.graph.createdAt ?? demo.graph.updatedAt, undefined);
  assert.deepEqual(demo.nodeTypes.map(({ id, shape, size }) => `${id} ${shape} ${size}`), [
    'person circle 20', 'place square 18', 'event diamond 21', 'evidence square 21', 'record square 19', 'media circle 22',
  ]);
  assert.equal(demo.edgeTypes.length, 16);
  assert.ok(demo.edgeTypes.every((type) => type.directed === true));
  assert.equal(new Set(demo.edgeTypes.map((type) => type.color)).size, 4);
  assert.deepEqual(tally(demo.nodes, (node) => node.typeId), { person: 6, place: 2, event: 7, evidence: 2, record: 4, media: 3 });
  assert.ok(demo.nodes.every((node) => node.notes && Object.keys(node.properties).length === 0 && node.revealAt === undefined));
  assert.deepEqual(demo.nodes.filter((node) => node.appearance).map((node) => node.appearance.size).sort(), [25, 29]);
  assert.ok(demo.nodes.every((node) => !node.appearance || Object.keys(node.appearance).join() === 'size'));
  assert.deepEqual(tally(demo.nodes, (node) => node.attachmentIds.length), { 0: 15, 1: 6, 2: 3 });
  assert.equal(demo.edges.length, 33);
  assert.ok(demo.edges.every((edge) => edge.notes && edge.status && edge.attachmentIds.length === 0));
  assert.equal(new Set(demo.edges.map((edge) => edge.status)).size, 13);
  assert.ok(demo.attachments.every((file) => file.description && file.source && file.transcriptId === undefined));
  assert.deepEqual(tally(demo.attachments, (file) => `${file.path.split('/')[1]} ${file.mime}`), {
    'images image/jpeg': 5, 'images image/gif': 1, 'documents application/pdf': 3, 'audio audio/mpeg': 2, 'video video/mp4': 1,
  });
  assert.deepEqual([demo.layout.mode, demo.layout.positions2d.length, demo.layout.positions3d.length, demo.timeline], ['2d', 24, 0, undefined]);
  const steps = demo.navigation.steps;
  assert.deepEqual(tally(steps, (step) => step.kind), { graph: 9, node: 16, edge: 7 });
  assert.equal(steps.filter((step) => step.autoAdvance).length, 7);
  assert.deepEqual([steps[0], steps.at(-1)], [{ kind: 'graph' }, { kind: 'graph' }]);
  assert.equal(steps.filter((step) => step.kind === 'node' && step.attachmentId).length, 9);
});
