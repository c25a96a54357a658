// The AI starter's prompt: the instructions for an AI assistant, the graph folder format's JSON
// Schema (the same file the native validator compiles) and the fictional example document,
// assembled once into the one text the user copies.

import graphFolderSchema from '../../../desktop/src/validation/graph_schema.json' with { type: 'json' };
import { exampleGraph } from './example-graph.js';

export { graphFolderSchema };

/** The instructions at the head of the prompt. */
export const aiPromptText = `
Please create a thoughtful, readable graph for Vantrel Graph, a local graph editor that imports a folder containing graph.json and optional attachment files under assets/.

MY BRIEF — replace these placeholders before starting:
Topic / question: [what the graph should explain]
Audience / purpose: [who will explore it and what they should learn]
Source material: [paste notes or attach files; say if you want a fictional example instead]
Desired scope: [for example 8–15 nodes, with only the useful relationships]
Attachments: [JSON only (default), the files I supply, or clearly labelled illustrations]
Story: [the whole graph at once (default), or revealed in stages]

Use the Vantrel Graph version 1 JSON Schema and the example attached or included below. If the schema is missing, ask me for "graph.schema.json" before generating anything. The example is fictional: it shows the format, not facts to reuse.

DESIGN THE GRAPH
1. Choose meaningful nodes and relationships, with a small set of node types and relationship types suited to the topic. Do not default to people and events only; model an event as a node when participation in it matters.
2. Keep labels short. Put explanations, dates, provenance and uncertainty in plain-text notes: notes are shown when an item is focused and are not attachments, and a separate text document must be a real PDF attachment. Set "properties" to {} on new nodes; legacy properties hold string values only.
3. Use a consistent palette of six-digit hex colours (#RRGGBB) and the shapes circle, diamond and square. Use appearance overrides sparingly; sizes are integers from 8 to 36, and 15 is the default.
4. Write relationship type labels that read from source to target. "directed" belongs to the edge type; edges use "sourceId" and "targetId", and their label comes from their type.
5. Add no duplicate, redundant or unsupported links. Invent no evidence, quotes, citations, files, dates or confidence. Tell facts apart from inferences in each link's status and in the notes, mark fiction as fiction, and when a critical fact is missing, ask me one focused question.
6. A layout is optional: a top-level "layout" with "mode" "2d", "positions2d" and "positions3d". Both arrays are required when the layout exists, with one point per node of each arranged view ("id", "x", "y", and "z" for 3D). Leave roughly 150–250 graph units between cluster centres and few crossings; the array of a view you do not arrange may be empty; never put coordinates inside nodes. Omit the layout for automatic placement.
7. Add a reveal story only when I ask for one or it is clearly useful. "revealAt" is a percentage from 0 to 100 and omitted means 0; items stay visible once shown, and a link waits for both of its endpoints. The top-level "timeline" has a "duration" of 1–3600 seconds and "markers" with a "label" and "at"; it sits beside "graph", "nodes" and "edges". Store no playback state.
8. Add a guided presentation only when I ask for one: a top-level "navigation" whose "steps" run in array order. A step of kind "node" or "edge" has an "id" (and optionally an "attachmentId" of one of that item's files); a step of kind "graph" has no id. Store no current step or camera snapshot.

FILE CONTRACT
1. Write one complete JSON object with "schemaVersion": 1 and the seven required top-level fields ("schemaVersion", "graph", "nodeTypes", "edgeTypes", "nodes", "edges", "attachments"). No comments, trailing commas, ellipses, NaN, Infinity or missing fields; documented fields only.
2. "graph" has a new non-blank "id", a "title" and a useful "description"; timestamps are optional.
3. Define at least one node type and one edge type. Ids are non-blank and unique within each collection (short ASCII slugs are convenient), and every referenced type id and node id exists.
4. List the required fields of every node ("id", "typeId", "label", "notes", "properties", "attachmentIds") and every edge ("id", "sourceId", "targetId", "typeId", "status", "notes", "attachmentIds"). Empty strings, {} and [] are valid; "status" is free text.

ATTACHMENTS ARE OPTIONAL
1. A JSON-only graph is complete. Without real files, keep "attachments" and every "attachmentIds" empty ([]) and make no placeholder records.
2. Real files go under assets/ at exact paths made of ASCII letters, digits, dot, underscore and hyphen, separated by forward slashes: no spaces, URLs, data URLs, absolute paths, or empty or dot segments. Nested folders are allowed; every path is unique.
3. Each attachment record has "id", "path", "name", "mime", "source" and optionally "description" (not the legacy "caption"). The MIME type is true to the file. Items refer to attachments by id in "attachmentIds", whose order is the display order, and every listed file is delivered.
4. Label generated images "AI-generated illustration" in both "description" and "source" and never present them as evidence; prefer PNG or JPEG.
5. Use "transcriptId" only when pairing real audio with a real Ulmarod audio-transcript version 1 JSON file: set it on the audio attachment, pointing to a distinct "application/json" attachment that has no transcript of its own. Never fabricate a transcript.

CHECK BEFORE DELIVERING
1. Validate graph.json against the schema when a validator is available, and claim no validation run that did not happen.
2. Check by hand what the schema cannot: unique ids, type references, both endpoints of every edge, attachment ids, unique paths, layout ids, navigation targets, and that each step's attachment belongs to its item.
3. Confirm that every declared file exists and every transcript pairing is valid; remove missing files and their references.
4. When working inside the product's own source repository with its dependencies installed, run its graph-validation command on the folder, and report only the checks that actually ran.

DELIVER
A folder (or a ZIP to extract) with graph.json at its root and assets/ only when files are supplied — never the application itself. When you can only produce text, give the complete graph.json in one JSON code block with no attachment records, and put any explanation outside it.

End with short instructions for me: save graph.json in a new folder; add the supplied assets/ folder (extract ZIPs first); open Vantrel Graph, choose Import graph and select the folder that directly contains graph.json; wait for "Saved locally". The assets folder is not needed for a JSON-only graph. Afterwards the graph can be refined, given files and exported from the application.
`;

/** The prompt text built from its parts: instructions, schema block and example block. */
export function assemblePrompt(instructions, schema, example) {
  return [
    instructions.trim(),
    '',
    'VANTREL GRAPH JSON SCHEMA',
    '',
    `${JSON.stringify(schema, null, 2)}\n`,
    'FICTIONAL FORMAT EXAMPLE — replace with my topic; use a new graph ID',
    '',
    `${JSON.stringify(example, null, 2)}\n`,
  ].join('\n');
}

/** The assembled prompt that the AI starter shows and copies. */
export const aiPrompt = assemblePrompt(aiPromptText, graphFolderSchema, exampleGraph);
