#pragma once
// The revision record: one saved revision of a graph, as held in current.json and previous.json.
// Written with its keys in the order revision, graph, files; read from that object (other keys
// ignored) or from an array of exactly those three values.
//
// A revision's graph document never changes once it is made, so it is shared, not copied: the open
// session's record, the reply that opens the graph and an export's snapshot hold the same tree.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace store {

using Document = std::shared_ptr<const nlohmann::json>;

// A document made from a value, which is moved in.
inline Document share(nlohmann::json document) {
  return std::make_shared<const nlohmann::json>(std::move(document));
}

struct Record {
  std::uint64_t revision = 0;
  Document graph = share(nullptr);           // the whole graph document of this revision, never null
  std::map<std::string, std::string> files;  // attachment id -> "objects/" + UUID

  // Equal revisions, files and documents (compared by value).
  bool operator==(const Record& other) const;
};

// Reads a record from its JSON value, which it takes over: the graph is moved into the record, not
// copied. The message names the key or the expected type.
std::expected<Record, std::string> record_from_json(nlohmann::json value);

// The graph id of a document: `id` of its `graph` object, the empty string when it is not a string.
std::string graph_id(const nlohmann::json& document);

}  // namespace store
