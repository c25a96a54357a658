/*
 * Writes a Value as compact JSON, escaped to ASCII on request. A tree goes through nlohmann's
 * dump(), which does the escaping itself; ready text goes through append_ascii(), which copies
 * plain runs whole and turns the rest into escapes by way of decode() and append_code_point().
 */
#include "json_output/json_output.hpp"

#include <cstdint>

namespace json_output {
namespace {

constexpr char hex[] = "0123456789abcdef";

void append_escape(std::string& out, std::uint32_t unit) {
  out += "\\u";
  out += hex[(unit >> 12) & 15];
  out += hex[(unit >> 8) & 15];
  out += hex[(unit >> 4) & 15];
  out += hex[unit & 15];
}

void append_code_point(std::string& out, std::uint32_t point) {
  if (point <= 0xFFFF) return append_escape(out, point);
  // U+1F600 leaves 0xF600 here: the upper ten bits give 0xD83D, the lower ten 0xDE00.
  point -= 0x10000;
  append_escape(out, 0xD800 + (point >> 10));
  append_escape(out, 0xDC00 + (point & 0x3FF));
}

// The code point of the UTF-8 sequence at `at` and its length; length 0 when the bytes there are no
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF included).
std::pair<std::uint32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t point = 0, least = 0;
  // 0xC0 and 0xC1 could only start overlong forms, so they are no lead bytes; `least` catches the
  // longer overlong forms, such as E0 80 80.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07, least = 0x10000;
  else return {0, 0};
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {0, 0};
  return {point, length};
}

}  // namespace

void append_ascii(std::string& out, std::string_view compact) {
  out.reserve(out.size() + compact.size());
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  std::size_t at = 0;
  while (at < compact.size()) {
    const auto c = static_cast<unsigned char>(compact[at]);
    if (c < 0x7F) {
      ++at;
      continue;
    }
    out.append(compact.substr(plain, at - plain));
    if (c == 0x7F) {
      append_escape(out, c);
      ++at;
    } else if (auto [point, length] = decode(compact, at); length > 0) {
      append_code_point(out, point);
      at += length;
    } else {
      append_escape(out, 0xFFFD);
      // Only one byte is skipped, so a well-formed sequence right after a bad byte is still
      // decoded.
      ++at;
    }
    plain = at;
  }
  out.append(compact.substr(plain));
}

void Value::append_to(std::string& out, bool ascii) const {
  if (const auto* text = std::get_if<Text>(&body_)) {
    if (ascii) append_ascii(out, text->compact);
    else out += text->compact;
    return;
  }
  out += std::get<nlohmann::ordered_json>(body_).dump(-1, ' ', ascii, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Value::dump(bool ascii) && {
  // The text can be moved out because dump() is callable on an rvalue only.
  if (auto* text = std::get_if<Text>(&body_); text != nullptr && !ascii) return std::move(text->compact);
  std::string out;
  append_to(out, ascii);
  return out;
}

}  // namespace json_output
