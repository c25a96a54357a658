#pragma once
// Parsing JSON text that comes from outside the program (files, messages from the page): the JSON
// reader's own message on failure, and a refusal of values nested so deeply that copying, comparing
// or writing them would recurse past the stack.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json_input {

inline constexpr int max_depth = 128;

std::expected<nlohmann::json, std::string> parse(std::string_view text);

}  // namespace json_input
