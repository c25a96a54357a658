// Turns a schema document into the Node tree. Every keyword is either compiled into a check,
// accepted as an annotation, or refused: a schema never means less than it says.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <tuple>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "json_schema/json_schema.hpp"
#include "json_schema/json_value.hpp"
#include "json_schema/node.hpp"

namespace json_schema {

namespace {

using nlohmann::json;
using detail::Node;

// Compared with "$schema" after one trailing '#' has been dropped there, so the URI matches with
// or without it.
constexpr std::string_view kDialect = "https://json-schema.org/draft/2020-12/schema";

// Keywords of draft 2020-12 that this validator deliberately does not offer.
constexpr std::array<std::string_view, 19> kUnsupported{
    "$anchor",          "$dynamicAnchor",   "$dynamicRef",           "$vocabulary",
    "$recursiveRef",    "$recursiveAnchor", "contains",              "minContains",
    "maxContains",      "minProperties",    "maxProperties",         "dependentRequired",
    "unevaluatedItems", "unevaluatedProperties", "contentEncoding", "contentMediaType",
    "contentSchema",    "definitions",      "dependencies",
};

std::string pointer_token(std::string_view token) {
  std::string out;
  detail::append_pointer_token(out, token);
  return out;
}

// The root's location is the empty string, which would leave a message without a place; it is
// shown as "/".
std::string shown(const std::string& location) { return location.empty() ? "/" : location; }

// Returns the unexpected value itself, so the same call works in functions whose success types
// differ.
std::unexpected<std::string> error(const std::string& location, const std::string& text) {
  return std::unexpected(shown(location) + ": " + text);
}

// Compiles in three stages: run() walks the document from the root and makes a Node for each
// schema position, then links the "$ref"s collected on the way, then looks for reference loops.
// Pointers to nodes are held in registry_, in pending_ and in other nodes while compile() keeps
// appending to out_.nodes, so that container must not move its elements as it grows.
class Compiler {
 public:
  explicit Compiler(Schema::Compiled& out) : out_(out) {}

  std::expected<void, std::string> run() {
    const json& root = out_.source;
    if (root.is_object()) {
      // Needed only by resolve(), which accepts the root's own id in front of '#'. An "$id" that
      // is no string is passed over here and refused by keyword().
      if (auto id = root.find("$id"); id != root.end() && id->is_string()) {
        root_id_ = id->get<std::string>();
        if (root_id_.ends_with('#')) root_id_.pop_back();
      }
    }
    auto node = compile(root, "");
    if (!node) return std::unexpected(node.error());
    out_.root = *node;
    // References are linked once everything they can point at has been compiled; a target that is
    // no schema position of its own (e.g. inside "enum") is compiled on demand.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      // A copy, and an index instead of iterators, because compile() below may meet further
      // "$ref"s and append to pending_, which can reallocate it. The loop picks those up too.
      PendingRef ref = pending_[i];
      auto target = resolve(ref.ref, ref.location);
      if (!target) return std::unexpected(target.error());
      // A target that already has a node is returned from the registry, so a schema that refers to
      // itself ends up as a cycle of nodes and not as endless recursion.
      auto compiled = compile(*target->first, target->second);
      if (!compiled) return std::unexpected(compiled.error());
      ref.node->ref = *compiled;
    }
    // Has to come last, since the loops it looks for exist only once each `ref` is linked.
    return check_cycles();
  }

 private:
  struct PendingRef {
    Node* node;
    std::string ref;
    std::string location;
  };

  // Returns the node for the schema at this address, making it on the first call. The address is
  // the identity: two equal schemas at different places get separate nodes, while one place
  // reached both by the walk and by "$ref" gets one, which keeps the location it was first
  // compiled with. After a failure the node is left half filled, which is harmless because run()
  // then fails as a whole.
  std::expected<Node*, std::string> compile(const json& schema, const std::string& location) {
    if (auto known = registry_.find(&schema); known != registry_.end()) return known->second;
    Node& node = out_.nodes.emplace_back();
    node.location = location;
    registry_.emplace(&schema, &node);
    if (schema.is_boolean()) {
      node.kind = schema.get<bool>() ? Node::Kind::always_true : Node::Kind::always_false;
      return &node;
    }
    if (!schema.is_object()) return error(location, "a schema must be an object or a boolean");

    // These three are set aside during the loop because they are linked together, and keys come in
    // sorted order, so "else" turns up before "if".
    const json* if_schema = nullptr;
    const json* then_schema = nullptr;
    const json* else_schema = nullptr;
    for (const auto& [key, value] : schema.items()) {
      if (key == "if") {
        if_schema = &value;
      } else if (key == "then") {
        then_schema = &value;
      } else if (key == "else") {
        else_schema = &value;
      } else if (auto done = keyword(node, schema, key, value, location); !done) {
        return std::unexpected(done.error());
      }
    }
    // "then" and "else" without "if" (and "if" alone) have no effect, but are still schemas.
    Node* if_node = nullptr;
    Node* then_node = nullptr;
    Node* else_node = nullptr;
    for (auto [source, target, name] : {std::tuple{if_schema, &if_node, "if"},
                                        std::tuple{then_schema, &then_node, "then"},
                                        std::tuple{else_schema, &else_node, "else"}}) {
      if (source == nullptr) continue;
      auto sub = compile(*source, location + "/" + name);
      if (!sub) return std::unexpected(sub.error());
      *target = *sub;
    }
    // Only a complete condition is linked. With "then" alone the subschema has been compiled, so
    // its mistakes are reported, but the node keeps no pointer to it.
    if (if_node != nullptr && (then_node != nullptr || else_node != nullptr)) {
      node.if_ = if_node;
      node.then_ = then_node;
      node.else_ = else_node;
      node.applicators = true;
    }

    // Summaries of which groups of checks the node has. They are worked out after all keywords
    // have been read; a new keyword must be added to its group here as well. An empty "required"
    // or "uniqueItems": false does not set its flag.
    node.number_checks = node.minimum || node.maximum || node.exclusive_minimum ||
                         node.exclusive_maximum || node.multiple_of;
    node.string_checks = node.min_length || node.max_length || node.pattern;
    node.array_checks = node.min_items || node.max_items || node.unique_items ||
                        !node.prefix_items.empty() || node.items != nullptr;
    node.object_checks = !node.required.empty() || !node.properties.empty() ||
                         !node.pattern_properties.empty() || node.additional_properties != nullptr ||
                         node.property_names != nullptr || !node.dependent_schemas.empty();
    // Keeps a value set earlier: "$ref" and a complete "if" have already turned it on, and neither
    // is tested here.
    node.applicators = node.applicators || !node.all_of.empty() || !node.any_of.empty() ||
                       !node.one_of.empty() || node.not_ != nullptr;
    return &node;
  }

  // Handles one keyword of `schema`: fills in `node`, checks the form of an annotation, or returns
  // an error. The helper lambdas work on `value`; each returns an empty result on success, so a
  // keyword's branch can return the helper's answer directly.
  std::expected<void, std::string> keyword(Node& node, const json& schema, const std::string& key,
                                           const json& value, const std::string& location) {
    // The path of the keyword itself, under which its subschemas are placed, for instance
    // "/properties" and then "/properties/name". `bad` reports the enclosing schema's location and
    // names the keyword in the text.
    const std::string here = location + "/" + pointer_token(key);
    auto bad = [&](const std::string& text) { return error(location, "\"" + key + "\" " + text); };
    auto sub = [&](const json& s, const std::string& at) { return compile(s, at); };
    auto schema_list = [&](std::vector<const Node*>& into) -> std::expected<void, std::string> {
      if (!value.is_array() || value.empty()) return bad("must be a non-empty array of schemas");
      for (std::size_t i = 0; i < value.size(); ++i) {
        auto s = sub(value[i], here + "/" + std::to_string(i));
        if (!s) return std::unexpected(s.error());
        into.push_back(*s);
      }
      return {};
    };
    auto schema_map = [&](std::vector<std::pair<std::string, const Node*>>& into)
        -> std::expected<void, std::string> {
      if (!value.is_object()) return bad("must be an object of schemas");
      for (const auto& [name, s] : value.items()) {
        auto compiled = sub(s, here + "/" + pointer_token(name));
        if (!compiled) return std::unexpected(compiled.error());
        into.emplace_back(name, *compiled);  // nlohmann iterates keys in sorted order
      }
      return {};
    };
    auto one_schema = [&](const Node*& into) -> std::expected<void, std::string> {
      auto s = sub(value, here);
      if (!s) return std::unexpected(s.error());
      into = *s;
      return {};
    };
    auto count = [&](std::optional<std::uint64_t>& into) -> std::expected<void, std::string> {
      // The upper bound lies just under 2^64 (about 1.845e19), so the cast below cannot overflow.
      // Counts above 1.8e19 are refused with the same message.
      if (!value.is_number() || !detail::is_integral(value) || detail::number_value(value) < 0 ||
          detail::number_value(value) > 1.8e19L) {
        return bad("must be a non-negative integer");
      }
      into = static_cast<std::uint64_t>(detail::number_value(value));
      return {};
    };
    auto limit = [&](std::optional<detail::Limit>& into) -> std::expected<void, std::string> {
      if (!value.is_number()) return bad("must be a number");
      // Keeps the number both as a value and as the text dump() writes for it.
      into = detail::Limit{detail::number_value(value), value.dump()};
      return {};
    };
    auto annotation = [&](bool ok, const char* what) -> std::expected<void, std::string> {
      if (!ok) return bad(std::string("must be ") + what);
      return {};
    };

    if (key == "$schema") {
      if (!value.is_string()) return bad("must be a string");
      std::string dialect = value.get<std::string>();
      // Only the copy loses its '#'; the message below quotes the value as it was given.
      if (dialect.ends_with('#')) dialect.pop_back();
      if (dialect != kDialect) return bad("names an unsupported dialect: " + value.get<std::string>());
      return {};
    }
    if (key == "$id") {
      // Compared by address: only the document's root is out_.source itself, so an equal schema
      // further down is still refused.
      if (&schema != &out_.source) {
        return bad("below the root (an embedded schema resource) is not supported");
      }
      return annotation(value.is_string(), "a string");
    }
    // "format" is an annotation here: its value must be a string, but no check is compiled from
    // it.
    if (key == "$comment" || key == "title" || key == "description" || key == "format") {
      return annotation(value.is_string(), "a string");
    }
    if (key == "default") return {};
    if (key == "examples") return annotation(value.is_array(), "an array");
    if (key == "deprecated" || key == "readOnly" || key == "writeOnly") {
      return annotation(value.is_boolean(), "a boolean");
    }
    if (key == "$defs") {
      if (!value.is_object()) return bad("must be an object of schemas");
      // The results are not stored in the node. Compiling them reports mistakes even in
      // definitions nobody refers to, and registers them for the "$ref"s linked later.
      for (const auto& [name, s] : value.items()) {
        if (auto compiled = sub(s, here + "/" + pointer_token(name)); !compiled) {
          return std::unexpected(compiled.error());
        }
      }
      return {};
    }
    if (key == "$ref") {
      if (!value.is_string()) return bad("must be a string");
      // Not resolved yet, because the target may lie in a part of the document not walked so far.
      // The location is kept for error messages.
      pending_.push_back({&node, value.get<std::string>(), location});
      // Set now because node.ref is still null when compile() works out the flags; without it the
      // node would look as if it had no applicators.
      node.applicators = true;
      return {};
    }
    if (key == "type") return compile_type(node, value, bad);
    if (key == "const") {
      // Points into the schema's own copy of the document. For "const": null the pointer is still
      // non-null, so "no const" and "const null" stay distinct.
      node.const_value = &value;
      return {};
    }
    if (key == "enum") {
      if (!value.is_array()) return bad("must be an array");
      node.enum_values = &value;
      return {};
    }
    if (key == "minimum") return limit(node.minimum);
    if (key == "maximum") return limit(node.maximum);
    if (key == "exclusiveMinimum") return limit(node.exclusive_minimum);
    if (key == "exclusiveMaximum") return limit(node.exclusive_maximum);
    if (key == "multipleOf") {
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // numbers.
      if (!value.is_number() || !(detail::number_value(value) > 0)) return bad("must be a number above 0");
      return limit(node.multiple_of);
    }
    if (key == "minLength") return count(node.min_length);
    if (key == "maxLength") return count(node.max_length);
    if (key == "minItems") return count(node.min_items);
    if (key == "maxItems") return count(node.max_items);
    if (key == "pattern") {
      if (!value.is_string()) return bad("must be a string");
      auto regex = detail::Regex::compile(value.get<std::string>());
      if (!regex) return error(location, regex.error());
      node.pattern = std::move(*regex);
      return {};
    }
    if (key == "uniqueItems") {
      if (!value.is_boolean()) return bad("must be a boolean");
      node.unique_items = value.get<bool>();
      return {};
    }
    if (key == "prefixItems") return schema_list(node.prefix_items);
    if (key == "items") return one_schema(node.items);
    if (key == "required") {
      if (!value.is_array()) return bad("must be an array of strings");
      std::unordered_set<std::string> seen;
      for (const auto& name : value) {
        if (!name.is_string()) return bad("must be an array of strings");
        // insert() reports whether the name was new, so ["a", "a"] fails at its second entry. The
        // node keeps the names in the order of the document.
        if (!seen.insert(name.get<std::string>()).second) return bad("must not repeat a name");
        node.required.push_back(name.get<std::string>());
      }
      return {};
    }
    if (key == "properties") return schema_map(node.properties);
    if (key == "dependentSchemas") return schema_map(node.dependent_schemas);
    if (key == "patternProperties") {
      if (!value.is_object()) return bad("must be an object of schemas");
      for (const auto& [name, s] : value.items()) {
        // The member's name is the regular expression, so a bad one is reported at the
        // "patternProperties" path, not at the enclosing schema.
        auto regex = detail::Regex::compile(name);
        if (!regex) return error(here, regex.error());
        auto compiled = sub(s, here + "/" + pointer_token(name));
        if (!compiled) return std::unexpected(compiled.error());
        node.pattern_properties.emplace_back(std::move(*regex), *compiled);
      }
      return {};
    }
    if (key == "additionalProperties") return one_schema(node.additional_properties);
    if (key == "propertyNames") return one_schema(node.property_names);
    if (key == "allOf") return schema_list(node.all_of);
    if (key == "anyOf") return schema_list(node.any_of);
    if (key == "oneOf") return schema_list(node.one_of);
    if (key == "not") return one_schema(node.not_);
    // Both this and the return below refuse the schema; the list only lets the message tell a
    // known but unsupported keyword from a misspelt one.
    if (std::find(kUnsupported.begin(), kUnsupported.end(), key) != kUnsupported.end()) {
      return error(location, "keyword \"" + key + "\" is not supported");
    }
    return error(location, "unknown keyword \"" + key + "\"");
  }

  // Turns "type" into bits of node.types, from one name or an array of names. It is a template
  // because `bad` is a lambda of keyword(), whose type cannot be written out.
  template <class Bad>
  std::expected<void, std::string> compile_type(Node& node, const json& value, Bad& bad) {
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 7> kNames{{
        {"null", detail::type_null},
        {"boolean", detail::type_boolean},
        {"object", detail::type_object},
        {"array", detail::type_array},
        {"number", detail::type_number},
        {"integer", detail::type_integer},
        {"string", detail::type_string},
    }};
    auto add = [&](const json& name) -> bool {
      if (!name.is_string()) return false;
      for (const auto& [text, bit] : kNames) {
        if (name.get_ref<const std::string&>() == text) {
          // The bit is already there when a name is repeated, so ["string", "string"] is refused.
          if ((node.types & bit) != 0) return false;
          node.types |= bit;
          return true;
        }
      }
      return false;
    };
    // An empty array has no name that could fail in the loop, so it has to be refused here.
    bool ok = value.is_array() ? !value.empty() : true;
    if (value.is_array()) {
      for (const auto& name : value) ok = ok && add(name);
    } else {
      ok = add(value);
    }
    if (!ok) return bad("must name one or more distinct types out of null, boolean, object, array, number, integer, string");
    return {};
  }

  // A reference inside this schema: "#" plus a JSON pointer (URI-escaped), optionally preceded by
  // the root's own "$id". Anchors and other documents are not offered.
  std::expected<std::pair<const json*, std::string>, std::string> resolve(const std::string& ref,
                                                                          const std::string& location) {
    // Without '#' the whole reference is the base and the fragment is empty, so the root's "$id"
    // on its own means the root. The base is compared literally; no relative URI is resolved.
    auto hash = ref.find('#');
    std::string base = ref.substr(0, hash);
    std::string fragment = hash == std::string::npos ? "" : ref.substr(hash + 1);
    if (!base.empty() && base != root_id_) {
      return error(location, "\"$ref\" " + ref +
                                 " points outside this schema; only references within it are supported");
    }
    // Percent escapes are undone before the pointer is split: "#/$defs/a%20b" gives "/$defs/a b",
    // and "%2F" separates tokens just as '/' does. A slash within a name has to be written "~1".
    std::string decoded;
    for (std::size_t i = 0; i < fragment.size(); ++i) {
      if (fragment[i] != '%') {
        decoded += fragment[i];
        continue;
      }
      // For a '%' at the very end this is the empty string, and the size test refuses it before
      // hex[0] is read.
      auto hex = fragment.substr(i + 1, 2);
      if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
          !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
        return error(location, "\"$ref\" " + ref + " has a bad percent escape");
      }
      decoded += static_cast<char>(std::stoi(hex, nullptr, 16));
      i += 2;
    }
    const json* at = &out_.source;
    // "#" and the empty reference both mean the root, whose location is the empty string.
    if (decoded.empty()) return std::pair{at, std::string()};
    if (decoded[0] != '/') {
      return error(location, "\"$ref\" " + ref + " uses an anchor; anchors are not supported");
    }
    std::size_t start = 1;
    for (;;) {
      auto slash = decoded.find('/', start);
      std::string raw = decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // Unescaped in a single pass, so "~01" becomes "~1" and is not turned into '/' by a second
      // replacement.
      std::string token;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '~') {
          token += raw[i];
        } else if (i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
          token += raw[i + 1] == '0' ? '~' : '/';
          ++i;
        } else {
          return error(location, "\"$ref\" " + ref + " is not a valid JSON pointer");
        }
      }
      if (at->is_object()) {
        auto member = at->find(token);
        if (member == at->end()) break;
        at = &*member;
      } else if (at->is_array() && !token.empty() &&
                 std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                 (token.size() == 1 || token[0] != '0') && token.size() < 10 &&
                 std::stoul(token) < at->size()) {
        at = &(*at)[std::stoul(token)];
      } else {
        at = nullptr;
        break;
      }
      // The last token has been followed. The decoded pointer becomes the location of the target
      // if it has no node yet.
      if (slash == std::string::npos) return std::pair{at, decoded};
      start = slash + 1;
    }
    return error(location, "\"$ref\" " + ref + " points at nothing in this schema");
  }

  // Applicators that stay on the same instance ($ref, allOf, not, ...) must not loop back to where
  // they started without descending into the instance, or validation would never end.
  std::expected<void, std::string> check_cycles() {
    std::unordered_map<const Node*, int> state;  // 1 = on the current path, 2 = done
    std::expected<void, std::string> result;
    // A lambda cannot name itself, so it receives itself as `self` in order to recurse.
    auto visit = [&](auto&& self, const Node* node) -> bool {
      state[node] = 1;
      auto follow = [&](const Node* next) -> bool {
        if (next == nullptr) return true;
        int s = state[next];
        if (s == 1) {
          result = error(next->location, "\"$ref\" forms a loop that never descends into the instance");
          return false;
        }
        return s == 2 || self(self, next);
      };
      bool ok = follow(node->ref) && follow(node->not_) && follow(node->if_) && follow(node->then_) &&
                follow(node->else_);
      // Any new applicator that works on the same instance must be followed here too, or its loops
      // go unnoticed.
      for (const auto* list : {&node->all_of, &node->any_of, &node->one_of}) {
        for (const Node* next : *list) ok = ok && follow(next);
      }
      for (const auto& [name, next] : node->dependent_schemas) ok = ok && follow(next);
      // Done nodes are not searched again, so subschemas shared by several references cost one
      // visit and are not mistaken for loops.
      state[node] = 2;
      return ok;
    };
    // Starting from the root alone would miss nodes that are reached only through links not
    // followed above, such as "properties" or "items".
    for (const Node& node : out_.nodes) {
      if (state[&node] == 0 && !visit(visit, &node)) return result;
    }
    return {};
  }

  Schema::Compiled& out_;
  // Keyed by addresses inside out_.source, which therefore must not change while compiling.
  std::unordered_map<const json*, Node*> registry_;
  std::vector<PendingRef> pending_;
  std::string root_id_;
};

}  // namespace

// The document is copied before the Compiler sees it, because nodes and registry keys point into
// that copy. It lives with the nodes in one shared allocation, so copies of the Schema share it
// and those pointers stay valid; the caller's document may go away. On failure everything built so
// far is dropped.
std::expected<Schema, std::string> Schema::compile(const nlohmann::json& schema) {
  auto compiled = std::make_shared<Compiled>();
  compiled->source = schema;  // owned, so that nodes may point into it
  if (auto done = Compiler(*compiled).run(); !done) return std::unexpected(done.error());
  return Schema(std::shared_ptr<const Compiled>(std::move(compiled)));
}

}  // namespace json_schema
