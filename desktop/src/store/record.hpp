#pragma once
// The revision record: one saved revision of a graph, as held in current.json and previous.json.
// Written with its keys in the order revision, graph, files; read from that object (other keys
// ignored) or from an array of exactly those three values.
#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace store {

struct Record {
  std::uint64_t revision = 0;
  nlohmann::json graph;                       // the whole graph document of this revision
  std::map<std::string, std::string> files;  // attachment id -> "objects/" + UUID

  bool operator==(const Record&) const = default;
};

// Reads a record from its JSON value; the message names the key or the expected type.
std::expected<Record, std::string> record_from_json(const nlohmann::json& value);

// The graph id of a document: `id` of its `graph` object, the empty string when it is not a string.
std::string graph_id(const nlohmann::json& document);

}  // namespace store
