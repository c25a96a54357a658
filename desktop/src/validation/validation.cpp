// The graph-document check: the structural schema first, so every later rule may rely on the
// document's shape, then the application rules in a fixed order. Only the first failure is
// reported, with the message the user will see.
#include "validation/validation.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "embedded/icon_names.hpp"
#include "json_schema/json_schema.hpp"
#include "validation/compact_size.hpp"
#include "validation/path_set.hpp"

namespace validation {
namespace {

using nlohmann::json;

// 16 MiB is 16,777,216 bytes of compact JSON. check_size refuses only what is larger, so a
// document of exactly that length passes.
constexpr std::size_t kMaxCompactBytes = 16u * 1024u * 1024u;

// The schema text and the icon list are compiled into the program: if either cannot be read, the
// build itself is broken and no document could ever be judged, so the process stops.
[[noreturn]] void build_defect(const std::string& what) {
  std::fprintf(stderr, "Vantrel Graph build defect: %s\n", what.c_str());
  std::abort();
}

// The schema is parsed and compiled on the first call and kept for the life of the process.
// Initialisation of a function-local static runs once even when several threads make that first
// call.
const json_schema::Schema& compiled_schema() {
  static const json_schema::Schema schema = [] {
    // With exceptions turned off, a parse failure comes back as a discarded value, which the next
    // line has to test before the text is used.
    const json text = json::parse(schema_text(), nullptr, false);
    if (text.is_discarded()) build_defect("the graph schema text is not valid JSON");
    auto compiled = json_schema::Schema::compile(text);
    if (!compiled) build_defect("the graph schema does not compile: " + compiled.error());
    return std::move(*compiled);
  }();
  return schema;
}

// The is_transparent marker, together with std::equal_to<>, lets a NameSet be searched with a
// string_view without building a std::string for the lookup.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

const NameSet& icon_names() {
  static const NameSet names = [] {
    const json list = json::parse(embedded::icon_names_json(), nullptr, false);
    // A text that fails to parse gives a discarded value, which is not an array either, so this
    // one test covers both broken text and a wrong top-level type.
    if (!list.is_array()) build_defect("the embedded icon-name list is not a JSON array");
    NameSet set;
    set.reserve(list.size());
    for (const json& name : list) {
      if (!name.is_string()) build_defect("the embedded icon-name list holds a value that is not a name");
      set.insert(name.get<std::string>());
    }
    return set;
  }();
  return names;
}

// Member access that tolerates any shape: the rules below run on schema-checked documents, but a
// wrong shape must give a refusal, never undefined behaviour.
const json* member(const json& object, std::string_view key) {
  // Null means "not an object" or "no such key". A key that is present with a JSON null still
  // gives a pointer, so callers that need a certain type test for it themselves.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The member's text, or the empty string (never a valid id) when it is missing or not a string.
std::string_view text(const json& object, std::string_view key) {
  // The view points into the document's own string, so it holds only while the document is alive
  // and unchanged.
  const json* value = member(object, key);
  return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                     : std::string_view();
}

const json& array_member(const json& object, std::string_view key) {
  // The result is a reference, so the fallback must outlive the call. Being static, it lets
  // callers loop over a missing or misshapen list as an empty one.
  static const json empty = json::array();
  const json* value = member(object, key);
  return value && value->is_array() ? *value : empty;
}

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// The ids of one collection, pointing into the document, each mapped to its item.
using IdIndex = std::unordered_map<std::string_view, const json*>;

bool known(const IdIndex& index, std::string_view id) { return index.find(id) != index.end(); }

const json* lookup(const IdIndex& index, std::string_view id) {
  const auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

std::expected<void, std::string> check_icons(const json& document) {
  const NameSet& icons = icon_names();
  const auto icon_ok = [&icons](const json& holder) {
    const json* visual = member(holder, "visual");
    // Only a visual of kind "icon" is tested; a missing visual or another kind passes. The lambda
    // takes the holder because a node type carries "visual" itself, while a node carries it under
    // "appearance".
    if (!visual || text(*visual, "kind") != "icon") return true;
    const json* name = member(*visual, "name");
    return name && name->is_string() && icons.contains(name->get_ref<const std::string&>());
  };
  for (const json& type : array_member(document, "nodeTypes")) {
    if (!icon_ok(type)) return fail("Unknown node icon.");
  }
  for (const json& node : array_member(document, "nodes")) {
    const json* appearance = member(node, "appearance");
    if (appearance && !icon_ok(*appearance)) return fail("Unknown node icon.");
  }
  return {};
}

std::expected<void, std::string> check_size(const json& document) {
  const auto size = compact_size(document);
  if (!size) return fail("Invalid graph: " + size.error());
  if (*size > kMaxCompactBytes) return fail("Graph metadata exceeds the 16 MiB limit.");
  return {};
}

// Collections in the order their ids are checked; the keys name them in the duplicate message.
constexpr std::array<std::string_view, 5> kCollections = {"nodeTypes", "edgeTypes", "nodes", "edges",
                                                          "attachments"};
// The values are positions in kCollections: "nodes" is element 2 and kNodes is 2. index_ids fills
// the indexes by position and the later rules read them by these names, so both lists must change
// together.
enum Collection { kNodeTypes, kEdgeTypes, kNodes, kEdges, kAttachments };

std::expected<void, std::string> index_ids(const json& document, std::array<IdIndex, 5>& indexes) {
  for (std::size_t c = 0; c < kCollections.size(); ++c) {
    const json& items = array_member(document, kCollections[c]);
    IdIndex& index = indexes[c];
    index.reserve(items.size());
    for (const json& item : items) {
      // emplace leaves an existing entry alone and reports false, which reveals the duplicate.
      // Each collection has its own index, so a node and an edge may share an ID.
      if (!index.emplace(text(item, "id"), &item).second) {
        return fail("Duplicate " + std::string(kCollections[c]) + " ID.");
      }
    }
  }
  return {};
}

std::expected<void, std::string> check_attachments(const json& document, const IdIndex& attachments) {
  PathSet paths;
  for (const json& attachment : array_member(document, "attachments")) {
    const std::string_view path = text(attachment, "path");
    if (!portable_path(path)) return fail("Attachment path is not portable: " + std::string(path));
    // The path reported is the later of the two. After "assets/a.png", both "assets/A.png" and a
    // second "assets/a.png" collide.
    if (!paths.add(path)) return fail("Attachment paths collide: " + std::string(path));

    const json* transcript_id = member(attachment, "transcriptId");
    if (!transcript_id || !transcript_id->is_string()) continue;
    // The index already covers the whole collection, so a transcript may stand before or after its
    // audio in the list.
    const json* target = lookup(attachments, transcript_id->get_ref<const std::string&>());
    if (!target) return fail("Missing transcript attachment.");
    // The target's type must be exactly "application/json", without parameters, and it may not
    // carry a transcriptId key of its own, whatever the value, so transcripts cannot form chains.
    const bool valid = text(attachment, "mime").starts_with("audio/") &&
                       text(*target, "mime") == "application/json" &&
                       !member(*target, "transcriptId") && target != &attachment;
    if (!valid) return fail("Invalid transcript reference.");
  }
  return {};
}

// A missing or empty list passes, and an ID listed twice is accepted; an entry that is not a
// string fails.
bool attachments_known(const json& item, const IdIndex& attachments) {
  for (const json& id : array_member(item, "attachmentIds")) {
    if (!id.is_string() || !known(attachments, id.get_ref<const std::string&>())) return false;
  }
  return true;
}

std::expected<void, std::string> check_items(const json& document,
                                             const std::array<IdIndex, 5>& indexes) {
  for (const json& node : array_member(document, "nodes")) {
    if (!known(indexes[kNodeTypes], text(node, "typeId"))) return fail("Missing item type.");
    if (!attachments_known(node, indexes[kAttachments])) return fail("Missing item attachment.");
  }
  for (const json& edge : array_member(document, "edges")) {
    if (!known(indexes[kEdgeTypes], text(edge, "typeId"))) return fail("Missing item type.");
    // Endpoints are sought among the nodes only, so an edge cannot end at another edge. Nothing
    // requires the two ends to differ: an edge from a node to itself passes.
    if (!known(indexes[kNodes], text(edge, "sourceId")) ||
        !known(indexes[kNodes], text(edge, "targetId"))) {
      return fail("Missing link endpoint.");
    }
    if (!attachments_known(edge, indexes[kAttachments])) return fail("Missing item attachment.");
  }
  return {};
}

std::expected<void, std::string> check_layout(const json& document, const IdIndex& nodes) {
  const json* layout = member(document, "layout");
  if (!layout) return {};
  for (std::string_view list : {"positions2d", "positions3d"}) {
    const json& points = array_member(*layout, list);
    // The set is new for each list, so a node may have one 2D and one 3D position but not two in
    // the same list. Nodes without a position are accepted.
    std::unordered_set<std::string_view> seen;
    seen.reserve(points.size());
    for (const json& point : points) {
      const std::string_view id = text(point, "id");
      if (!known(nodes, id) || !seen.insert(id).second) return fail("Invalid layout node reference.");
    }
  }
  return {};
}

// The attachment ids an item lists, gathered once per item that steps point at: a plan of many
// steps naming attachments of one item with many attachments costs their sum, not their product.
class ListedAttachments {
 public:
  bool contains(const json& item, const json& id) {
    if (!id.is_string()) return false;  // every listed id is a string (see check_items)
    // The key is the item's address, which stays the same because the document is not changed
    // during the check. Only the first step that names an attachment of an item fills its set;
    // later steps just search it.
    auto [entry, added] = lists_.try_emplace(&item);
    if (added) {
      for (const json& listed : array_member(item, "attachmentIds")) {
        if (listed.is_string()) entry->second.insert(listed.get_ref<const std::string&>());
      }
    }
    return entry->second.contains(id.get_ref<const std::string&>());
  }

 private:
  std::unordered_map<const json*, std::unordered_set<std::string_view>> lists_;
};

std::expected<void, std::string> check_plan(const json& document,
                                            const std::array<IdIndex, 5>& indexes) {
  const json* navigation = member(document, "navigation");
  const json* steps = navigation ? member(*navigation, "steps") : nullptr;
  if (!steps || !steps->is_array()) return {};
  ListedAttachments listed;
  for (const json& step : *steps) {
    const std::string_view kind = text(step, "kind");
    // A step of kind "graph" has no target to resolve, so the rest of the step is not examined
    // here.
    if (kind == "graph") continue;
    // Every kind other than "node" is looked up among the edges.
    const IdIndex& items = kind == "node" ? indexes[kNodes] : indexes[kEdges];
    const json* target = lookup(items, text(step, "id"));
    if (!target) return fail("Missing presentation target.");
    const json* attachment = member(step, "attachmentId");
    // The attachment must be listed by the target item itself; existing elsewhere in the document
    // is not enough. check_items has already matched the listed IDs to real attachments, so
    // membership in the list suffices.
    if (attachment && !listed.contains(*target, *attachment)) return fail("Missing presentation attachment.");
  }
  return {};
}

}  // namespace

// The order matters beyond the choice of message: index_ids must run before the four checks that
// read the indexes, and check_items before check_plan, which relies on its result. The indexes
// hold views and pointers into the document and end with this call.
std::expected<void, std::string> validate(const json& document) {
  if (auto error = compiled_schema().first_error(document)) return fail("Invalid graph: " + *error);
  if (auto result = check_icons(document); !result) return result;
  if (auto result = check_size(document); !result) return result;
  std::array<IdIndex, 5> indexes;
  if (auto result = index_ids(document, indexes); !result) return result;
  if (auto result = check_attachments(document, indexes[kAttachments]); !result) return result;
  if (auto result = check_items(document, indexes); !result) return result;
  if (auto result = check_layout(document, indexes[kNodes]); !result) return result;
  return check_plan(document, indexes);
}

}  // namespace validation
