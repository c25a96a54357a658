// Reading a revision record from its JSON value. The messages name the key or the expected type,
// the way a JSON reader reports a value of the wrong shape.
#include "store/record.hpp"

namespace store {
namespace {

// Turns a JSON value into a Record: record_from_json accepts an object or a three-element array
// and passes the three parts to assemble, which checks the revision, then the files, and moves the
// graph last. The first failure ends the read, and its message travels up unchanged because the
// result of fail converts to whichever std::expected type the caller returns. graph_id treats a
// missing or mistyped id as an empty string, not an error.
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

std::expected<std::uint64_t, std::string> read_revision(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A value built from a signed C++ integer is not flagged unsigned even when it is 5, so it is
  // accepted here; -1 and 2.0 fall through to the message.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return fail("invalid type: " + std::string(value.type_name()) +
              " for `revision`, expected an unsigned 64-bit integer");
}

std::expected<std::map<std::string, std::string>, std::string> read_files(const nlohmann::json& value) {
  if (!value.is_object()) {
    return fail("invalid type: " + std::string(value.type_name()) +
                " for `files`, expected an object of strings");
  }
  std::map<std::string, std::string> files;
  for (const auto& [key, stored] : value.items()) {
    if (!stored.is_string()) {
      return fail("invalid type: " + std::string(stored.type_name()) + " for `files` entry `" + key +
                  "`, expected a string");
    }
    files.emplace(key, stored.get<std::string>());
  }
  return files;
}

std::expected<Record, std::string> assemble(const nlohmann::json& revision, nlohmann::json&& graph,
                                            const nlohmann::json& files) {
  auto number = read_revision(revision);
  if (!number) return fail(number.error());
  auto map = read_files(files);
  if (!map) return fail(map.error());
  return Record{*number, share(std::move(graph)), std::move(*map)};
}

}  // namespace

bool Record::operator==(const Record& other) const {
  // Records sharing one document match on the pointer alone, without walking the tree; the null
  // tests guard the dereference.
  return revision == other.revision && files == other.files &&
         (graph == other.graph || (graph && other.graph && *graph == *other.graph));
}

std::expected<Record, std::string> record_from_json(nlohmann::json value) {
  if (value.is_object()) {
    // Presence is checked first because operator[] on a mutable object would insert null for a
    // missing key. A graph that is present but null passes.
    for (const char* key : {"revision", "graph", "files"}) {
      if (!value.contains(key)) return fail(std::string("missing field `") + key + "`");
    }
    return assemble(value["revision"], std::move(value["graph"]), value["files"]);
  }
  if (value.is_array()) {
    if (value.size() != 3) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected a revision record of 3 elements");
    }
    return assemble(value[0], std::move(value[1]), value[2]);
  }
  return fail("invalid type: " + std::string(value.type_name()) + ", expected a revision record");
}

std::string graph_id(const nlohmann::json& document) {
  if (!document.is_object()) return {};
  auto header = document.find("graph");
  if (header == document.end() || !header->is_object()) return {};
  auto id = header->find("id");
  if (id == header->end() || !id->is_string()) return {};
  return id->get<std::string>();
}

}  // namespace store
