/*
 * Builds a JSON graph document from counts and text lengths alone, with no random source or clock,
 * so equal shapes give equal documents. sample_graph writes attachments, nodes, edges, layout and
 * presentation steps in that order, and notes_text fills the notes on the way. The parts refer to
 * each other by ids such as "node-5", rebuilt from loop indices and wrapped by a modulo with the
 * group's count, so each reference names an element that exists.
 */
#pragma once
// Deterministic sample documents for the benchmark: a realistic investigation graph with notes,
// files, a layout and a presentation plan, scaled by the number of nodes and the length of notes.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace validation_bench {

// Prose of the given length made from a fixed word list, with sentence breaks, a paragraph break
// now and then and a few non-ASCII letters, as real notes have.
inline std::string notes_text(std::size_t length, std::size_t seed) {
  static const char* const words[] = {"witness", "reported", "the", "vehicle", "near", "station", "at",
                                      "night", "café", "records", "show", "a", "transfer", "between",
                                      "accounts", "in", "März", "according", "to", "interview", "notes"};
  constexpr std::size_t word_count = sizeof(words) / sizeof(words[0]);
  std::string text;
  // The loop can overshoot by one word and its separator, at most 9 + 3 bytes with this list, so
  // the spare 16 avoid a reallocation.
  text.reserve(length + 16);
  std::size_t i = seed;
  while (text.size() < length) {
    text += words[(i * 7 + 3) % word_count];
    ++i;
    // i already counts the word just added: from seed 5 the first sentence ends after 8 words,
    // when i reaches 13, and at 39 the paragraph ends too.
    text += (i % 13 == 0) ? (i % 39 == 0 ? ".\n\n" : ". ") : " ";
  }
  text.resize(length);
  // Never end inside a multi-byte letter.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80)) text.pop_back();
  return text;
}

// Filled by position, as in Shape{24, 33, 12, 32, 700, 370}, so reordering these fields of one
// type would still compile but change what callers ask for. Any edge, or more than two steps,
// needs nodes, and more than one step needs edges, because those counts become divisors;
// attachments may be zero.
struct Shape {
  std::size_t nodes;
  std::size_t edges;
  std::size_t attachments;
  std::size_t steps;
  std::size_t node_notes;
  std::size_t edge_notes;
};

inline nlohmann::json sample_graph(const Shape& shape) {
  using nlohmann::json;
  json doc = {{"schemaVersion", 1},
              {"graph",
               {{"id", "graph-6f1c2d4e-8a9b-4c3d-9e8f-1a2b3c4d5e6f"},
                {"title", "Harbour warehouse fire"},
                {"description", "Timeline of events around the warehouse fire, from witness statements."},
                {"createdAt", "2024-03-02T09:14:05.120Z"},
                {"updatedAt", "2024-03-09T17:40:51.004Z"}}},
              {"nodeTypes",
               {{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}},
                {{"id", "event"}, {"label", "Event"}, {"color", "#f2a967"}, {"shape", "diamond"}, {"size", 20}},
                {{"id", "place"}, {"label", "Place"}, {"color", "#91bc9c"}, {"shape", "square"},
                 {"visual", {{"kind", "icon"}, {"name", "map-pin"}}}},
                {{"id", "document"}, {"label", "Document"}, {"color", "#c7a3e0"}, {"shape", "square"},
                 {"visual", {{"kind", "icon"}, {"name", "file-text"}}}}}},
              {"edgeTypes",
               {{{"id", "perpetrator"}, {"label", "perpetrator in"}, {"color", "#ed8679"}, {"directed", true}},
                {{"id", "victim"}, {"label", "victim in"}, {"color", "#81b4d3"}, {"directed", true}},
                {{"id", "knows"}, {"label", "knows"}, {"color", "#aaaaaa"}, {"directed", false}}}},
              {"nodes", json::array()},
              {"edges", json::array()},
              {"attachments", json::array()}};
  static const char* const types[] = {"person", "event", "place", "document"};
  // Parallel to `extensions`: one index picks from both, so asset-6 is application/pdf and its
  // name ends in .pdf.
  static const char* const kinds[] = {"image/png", "audio/mpeg", "application/pdf", "video/mp4"};
  static const char* const extensions[] = {"png", "mp3", "pdf", "mp4"};

  for (std::size_t a = 0; a < shape.attachments; ++a) {
    const std::string id = "asset-" + std::to_string(a);
    const std::size_t kind = a % 4;
    doc["attachments"].push_back({{"id", id},
                                  {"path", "assets/files/" + id + "-scan." + extensions[kind]},
                                  {"name", id + "-scan." + std::string(extensions[kind])},
                                  {"mime", kinds[kind]},
                                  {"source", "Police archive, scanned copy"},
                                  {"description", notes_text(120, a)}});
  }
  for (std::size_t n = 0; n < shape.nodes; ++n) {
    json node = {{"id", "node-" + std::to_string(n)},
                 {"typeId", types[n % 4]},
                 {"label", "Item " + std::to_string(n)},
                 {"notes", notes_text(shape.node_notes, n)},
                 {"properties", json::object()},
                 {"attachmentIds", json::array()},
                 {"revealAt", static_cast<double>(n % 101)}};
    // Even nodes only: with 12 attachments node 26 gets asset-1, from 13 % 12. The node steps
    // below repeat this formula, so keep the two alike.
    if (shape.attachments && n % 2 == 0) node["attachmentIds"].push_back("asset-" + std::to_string((n / 2) % shape.attachments));
    if (n % 5 == 0) node["appearance"] = {{"size", 24}, {"color", "#336699"}};
    // operator[] creates "appearance" where the line above did not: node 7 has only a visual, node
    // 35 has size, color and visual. In the other order the assignment would discard the visual.
    if (n % 7 == 0) node["appearance"]["visual"] = {{"kind", "icon"}, {"name", "flame"}};
    if (n % 3 == 0) node["properties"]["role"] = "witness";
    doc["nodes"].push_back(std::move(node));
  }
  for (std::size_t e = 0; e < shape.edges; ++e) {
    // The ends differ whenever the node count is even, since 4e + 1 is odd. With 24 nodes edge 5
    // runs from node-5 to node-2, and edge 24 joins the same pair as edge 0.
    json edge = {{"id", "edge-" + std::to_string(e)},
                 {"sourceId", "node-" + std::to_string(e % shape.nodes)},
                 {"targetId", "node-" + std::to_string((e * 5 + 1) % shape.nodes)},
                 {"typeId", e % 3 == 0 ? "perpetrator" : e % 3 == 1 ? "victim" : "knows"},
                 {"status", "reported"},
                 {"notes", notes_text(shape.edge_notes, e + 11)},
                 {"attachmentIds", json::array()}};
    if (shape.attachments && e % 4 == 0) edge["attachmentIds"].push_back("asset-" + std::to_string(e % shape.attachments));
    doc["edges"].push_back(std::move(edge));
  }
  json layout = {{"mode", "2d"}, {"positions2d", json::array()}, {"positions3d", json::array()}};
  for (std::size_t n = 0; n < shape.nodes; ++n) {
    // Rows of ten: node 23 is in column 3 of row 2, so x is -150.75 and y is -96.625.
    const double x = static_cast<double>(n % 10) * 83.25 - 400.5;
    const double y = static_cast<double>(n / 10) * 61.75 - 220.125;
    layout["positions2d"].push_back({{"id", "node-" + std::to_string(n)}, {"x", x}, {"y", y}});
    layout["positions3d"].push_back({{"id", "node-" + std::to_string(n)}, {"x", x}, {"y", -y}, {"z", (n % 7) * 12.5}});
  }
  doc["layout"] = std::move(layout);
  doc["timeline"] = {{"duration", 45},
                     {"markers", {{{"label", "Alarm"}, {"at", 20}}, {{"label", "Arrests"}, {"at", 80}}}}};
  json steps = json::array();
  for (std::size_t s = 0; s < shape.steps; ++s) {
    // Each run of eight steps has one graph step, three node steps and four edge steps;
    // autoAdvance is true at 0, 16, 32 and false at 8, 24.
    if (s % 8 == 0) {
      steps.push_back({{"kind", "graph"}, {"autoAdvance", s % 16 == 0}});
    } else if (s % 2 == 0) {
      const std::size_t n = (s * 2) % shape.nodes;
      json step = {{"kind", "node"}, {"id", "node-" + std::to_string(n)}};
      // The same choice as in the node loop, so the step opens an attachment its node lists: step
      // 14 of 24 nodes shows node-4 with asset-2.
      if (n % 2 == 0 && shape.attachments) step["attachmentId"] = "asset-" + std::to_string((n / 2) % shape.attachments);
      steps.push_back(std::move(step));
    } else {
      steps.push_back({{"kind", "edge"}, {"id", "edge-" + std::to_string(s % shape.edges)}});
    }
  }
  doc["navigation"] = {{"steps", std::move(steps)}};
  return doc;
}

}  // namespace validation_bench
