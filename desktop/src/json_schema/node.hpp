#pragma once
// The compiled form of a schema: one Node per (sub)schema, holding its keywords as ready-to-run
// checks. Nodes point at each other ($ref may form cycles) and at const/enum values inside the
// schema copy that Compiled owns; all of it is immutable after compile.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_schema/ecma_regex.hpp"
#include "json_schema/json_schema.hpp"

namespace json_schema::detail {

enum TypeBit : std::uint8_t {
  type_null = 1 << 0,
  type_boolean = 1 << 1,
  type_object = 1 << 2,
  type_array = 1 << 3,
  type_number = 1 << 4,
  type_integer = 1 << 5,
  type_string = 1 << 6,
};

// A numeric bound, with the schema's own spelling of it for messages.
struct Limit {
  long double value = 0;
  std::string text;
};

struct Node {
  enum class Kind : std::uint8_t { checks, always_true, always_false };
  Kind kind = Kind::checks;

  std::uint8_t types = 0;  // TypeBit set; 0 when the schema has no "type"
  const nlohmann::json* const_value = nullptr;
  const nlohmann::json* enum_values = nullptr;  // an array

  std::optional<Limit> minimum, maximum, exclusive_minimum, exclusive_maximum, multiple_of;

  std::optional<std::uint64_t> min_length, max_length;
  std::optional<Regex> pattern;

  std::optional<std::uint64_t> min_items, max_items;
  bool unique_items = false;
  std::vector<const Node*> prefix_items;
  const Node* items = nullptr;

  std::vector<std::string> required;
  std::vector<std::pair<std::string, const Node*>> properties;  // sorted like nlohmann's object keys
  std::vector<std::pair<Regex, const Node*>> pattern_properties;
  const Node* additional_properties = nullptr;
  const Node* property_names = nullptr;
  std::vector<std::pair<std::string, const Node*>> dependent_schemas;

  // Applicators on the same instance.
  const Node* ref = nullptr;
  std::vector<const Node*> all_of, any_of, one_of;
  const Node* not_ = nullptr;
  const Node* if_ = nullptr;  // set only when "then" or "else" is present
  const Node* then_ = nullptr;
  const Node* else_ = nullptr;

  // Which groups of checks exist, so validation skips the rest without looking.
  bool number_checks = false, string_checks = false, array_checks = false, object_checks = false,
       applicators = false;

  std::string location;  // JSON pointer of this schema inside the schema document
};

}  // namespace json_schema::detail

namespace json_schema {

struct Schema::Compiled {
  nlohmann::json source;  // the schema as given; const/enum point into it
  std::deque<detail::Node> nodes;
  const detail::Node* root = nullptr;
};

}  // namespace json_schema
