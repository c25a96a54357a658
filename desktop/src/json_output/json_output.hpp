#pragma once
// JSON on its way out of the program, to the page: either a value, or compact JSON text that was
// written already (an opened graph's reply carries the text the library wrote for the graph, so the
// document is neither copied into a second tree nor serialised a second time). Both front doors
// write a Value the same way: compact, keys in the value's own order, and, for the desktop channel,
// with every character beyond ASCII as a \u escape.
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace json_output {

class Value {
 public:
  Value() = default;  // null
  Value(nlohmann::ordered_json value) : body_(std::move(value)) {}
  // Compact JSON text in UTF-8, taken as it is.
  static Value text(std::string compact) { return Value(Text{std::move(compact)}); }

  // Appends the compact JSON text to `out`. A value's strings that are not UTF-8 are written with
  // U+FFFD in their place. With `ascii`, the text is the same as nlohmann's ensure_ascii writes it.
  void append_to(std::string& out, bool ascii) const;
  // The compact JSON text; a text that needs no change is handed over without a copy.
  std::string dump(bool ascii) &&;

 private:
  struct Text {
    std::string compact;
  };
  explicit Value(Text text) : body_(std::move(text)) {}

  std::variant<nlohmann::ordered_json, Text> body_;
};

// Appends compact UTF-8 JSON text with each character beyond ASCII, and DEL, written as a \u escape
// (a surrogate pair past U+FFFF), lower-case hex: the text nlohmann writes with ensure_ascii for the
// same value. A byte that does not belong to a UTF-8 sequence becomes \ufffd.
void append_ascii(std::string& out, std::string_view compact);

}  // namespace json_output
