#pragma once
// Suite groups that need what the validator deliberately does not offer, each with its reason.
// Everything not listed here must pass.
#include <span>
#include <string_view>

namespace json_schema_suite {

struct Skip {
  std::string_view file;   // file name, e.g. "ref.json"
  std::string_view group;  // the group's description
  std::string_view reason;
};

std::span<const Skip> skip_list();

}  // namespace json_schema_suite
