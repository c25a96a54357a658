/*
 * Parses JSON text in two passes. A plain scan first counts bracket nesting without building
 * anything, and only text that passes it reaches nlohmann's parser, whose exception becomes the
 * error string.
 */
#include "json_input/json_input.hpp"

#include <optional>

namespace json_input {
namespace {

std::optional<std::string> depth_error(std::string_view text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  std::size_t line = 1, column = 0;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      // Brackets inside a string are no nesting, so the text "[[[" in quotes leaves the depth as
      // it was.
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // 128 levels pass; the 129th bracket open at once is refused.
      if (++depth > max_depth) {
        return "recursion limit exceeded at line " + std::to_string(line) + " column " +
               std::to_string(column);
      }
    } else if (c == ']' || c == '}') {
      // Stray closers can take this below zero; the parser reports them afterwards.
      --depth;
    }
  }
  return std::nullopt;
}

// nlohmann's messages begin with a tag such as "[json.exception.parse_error.101] "; the rest
// names the line and column.
std::string reader_message(const std::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

}  // namespace

std::expected<nlohmann::json, std::string> parse(std::string_view text) {
  if (auto deep = depth_error(text)) return std::unexpected(*deep);
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& error) {
    return std::unexpected(reader_message(error));
  }
}

}  // namespace json_input
