/*
 * Compares, orders and measures JSON values and checks UTF-8 text. Equality and ordering both turn
 * numbers into long double first, so the way a number is stored does not affect the result, and
 * both walk arrays and objects recursively. The text helpers work on raw bytes and share no state
 * with the rest.
 */
#include "json_schema/json_value.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace json_schema::detail {

// With the 53 bits of a double, 9007199254740993 would round to 9007199254740992 and the two would
// compare equal.
static_assert(LDBL_MANT_DIG >= 64, "long double must hold every 64-bit integer exactly");

using json = nlohmann::json;

// get_ref needs the exact stored type, hence one case for each number type. A value that is not a
// number gives 0, so callers must test the type first.
long double number_value(const json& number) {
  switch (number.type()) {
    case json::value_t::number_integer:
      return static_cast<long double>(number.get_ref<const json::number_integer_t&>());
    case json::value_t::number_unsigned:
      return static_cast<long double>(number.get_ref<const json::number_unsigned_t&>());
    case json::value_t::number_float:
      return static_cast<long double>(number.get_ref<const json::number_float_t&>());
    default:
      return 0;
  }
}

bool is_integral(const json& number) {
  if (number.is_number_integer()) return true;  // signed and unsigned
  if (!number.is_number_float()) return false;
  double value = number.get_ref<const json::number_float_t&>();
  // Infinity equals its own truncation, so the finiteness test is what rejects it. 2.0 passes and
  // 2.5 does not, since it truncates to 2.
  return std::isfinite(value) && std::trunc(value) == value;
}

namespace {

// Orders values of different types. The three number types share a rank so that 1 and 1.0 go on to
// be compared by value.
int rank(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return 0;
    case json::value_t::boolean: return 1;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return 2;
    case json::value_t::string: return 3;
    case json::value_t::array: return 4;
    case json::value_t::object: return 5;
    default: return 6;  // binary and discarded values never come from JSON text
  }
}

}  // namespace

bool json_equal(const json& a, const json& b) {
  // Must come before the type test, because 1 and 1.0 have different storage types. Nested values
  // get the same treatment through the recursion.
  if (a.is_number() && b.is_number()) return number_value(a) == number_value(b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::string:
      return a.get_ref<const json::string_t&>() == b.get_ref<const json::string_t&>();
    case json::value_t::array: {
      const auto& x = a.get_ref<const json::array_t&>();
      const auto& y = b.get_ref<const json::array_t&>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!json_equal(x[i], y[i])) return false;
      }
      return true;
    }
    case json::value_t::object: {
      const auto& x = a.get_ref<const json::object_t&>();
      const auto& y = b.get_ref<const json::object_t&>();
      // Equal sizes also let the loop test only one iterator for the end.
      if (x.size() != y.size()) return false;
      // Both maps are sorted by key, so equal objects line up member by member.
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
        if (i->first != j->first || !json_equal(i->second, j->second)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

// Ranks decide first; within a rank the first difference found decides. Changes here must keep the
// result 0 exactly where json_equal holds, or sorting would no longer bring equal values together.
int json_compare(const json& a, const json& b) {
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 1: {
      bool x = a.get<bool>(), y = b.get<bool>();
      return x == y ? 0 : (x ? 1 : -1);
    }
    case 2: {
      long double x = number_value(a), y = number_value(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 3: {
      int c = a.get_ref<const json::string_t&>().compare(b.get_ref<const json::string_t&>());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 4: {
      const auto& x = a.get_ref<const json::array_t&>();
      const auto& y = b.get_ref<const json::array_t&>();
      // The first differing item outweighs the length: [2] comes after [1, 5]. Only when one array
      // is a prefix of the other does the shorter one come first.
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (int c = json_compare(x[i], y[i]); c != 0) return c;
      }
      return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case 5: {
      const auto& x = a.get_ref<const json::object_t&>();
      const auto& y = b.get_ref<const json::object_t&>();
      // For objects the member count decides before any name does, so {"b":1} comes before
      // {"a":1,"c":2}.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
        if (int c = i->first.compare(j->first); c != 0) return c < 0 ? -1 : 1;
        if (int c = json_compare(i->second, j->second); c != 0) return c;
      }
      return 0;
    }
    default:
      return 0;
  }
}

std::size_t code_points(std::string_view utf8) {
  std::size_t count = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), so each character counts once at
  // its lead byte: C3 A9 adds 1 + 0. The result is a character count only for well-formed text.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time: the common case, and all of a base64 data URL.
    if (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      // Tests the top bit of all eight bytes at once, which works in either byte order. A block
      // with any other byte falls through to the single-character path, and the fast path is tried
      // again after that character.
      if ((chunk & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // Well-formed sequences (Unicode, table 3-7): the second byte's range depends on the lead.
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms, so they fall to the final branch, as do stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
      // surrogate, as ED A0 80 would for U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // F0 90 starts at U+10000 and F4 8F ends at U+10FFFF, so these bounds cut off overlong forms
      // and values beyond Unicode.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must precede the reads of p[1] and later bytes, since the text may end in the middle of a
    // character.
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

// Escapes in one pass over the input, so a '~' it has just written is never escaped again: "a/b~1"
// becomes "a~1b~01".
void append_pointer_token(std::string& out, std::string_view token) {
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
}

}  // namespace json_schema::detail
