/*
 * Holds a compile-time table of schema suite groups and hands it out as a read-only span. Each
 * entry joins a file name and a group description to one of four shared reason texts. The runner
 * compares both names exactly and reports an entry whose file was run without the group turning
 * up, so the wording has to follow the suite to the letter.
 */
#include "skip_list.hpp"

#include <array>

namespace json_schema_suite {

namespace {

constexpr std::string_view kRemote = "remote reference (another document) is not supported";
constexpr std::string_view kEmbeddedId = "$id below the root (embedded resource, $id-relative refs) is not supported";
constexpr std::string_view kAnchor = "$anchor references are not supported";
constexpr std::string_view kUnevaluated = "unevaluatedProperties (unevaluated vocabulary) is not supported";

// The array takes its length from the entries, so adding one needs no count. An entry also claims
// that the group's schema is refused: once it compiles, the runner counts the group's tests as
// failed.
constexpr std::array kSkips{
    Skip{"defs.json", "validate definition against metaschema", kRemote},
    Skip{"ref.json", "remote ref, containing refs itself", kRemote},
    Skip{"not.json", "collect annotations inside a 'not', even if collection is disabled", kUnevaluated},
    Skip{"ref.json", "ref creates new scope when adjacent to keywords", kUnevaluated},
    Skip{"ref.json", "Recursive references between schemas", kEmbeddedId},
    Skip{"ref.json", "refs with relative uris and defs", kEmbeddedId},
    Skip{"ref.json", "relative refs with absolute uris and defs", kEmbeddedId},
    Skip{"ref.json", "$id must be resolved against nearest parent, not just immediate parent", kEmbeddedId},
    Skip{"ref.json", "order of evaluation: $id and $ref", kEmbeddedId},
    Skip{"ref.json", "order of evaluation: $id and $anchor and $ref", kAnchor},
    Skip{"ref.json", "order of evaluation: $id and $ref on nested schema", kEmbeddedId},
    Skip{"ref.json", "URN base URI with URN and anchor ref", kAnchor},
    Skip{"ref.json", "URN ref with nested pointer ref", kEmbeddedId},
    Skip{"ref.json", "ref to if", kEmbeddedId},
    Skip{"ref.json", "ref to then", kEmbeddedId},
    Skip{"ref.json", "ref to else", kEmbeddedId},
    Skip{"ref.json", "ref with absolute-path-reference", kEmbeddedId},
};

}  // namespace

// The span points into an array with static storage, so pointers to its entries stay valid for the
// whole run.
std::span<const Skip> skip_list() { return kSkips; }

}  // namespace json_schema_suite
