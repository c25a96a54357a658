// Both kinds of names come from libuuid's random UUIDs, which never fail: the system's random
// source, or libuuid's own generator where that source is missing.
#include "store/random.hpp"

#include <uuid/uuid.h>

#include <array>
#include <string_view>

namespace store {

std::string random_uuid() {
  uuid_t raw;
  uuid_generate_random(raw);
  std::array<char, 37> text{};
  uuid_unparse_lower(raw, text.data());
  return std::string(text.data(), 36);
}

std::string random_alnum(std::size_t count) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Bytes 6 and 8 of a version-4 UUID carry its version and variant bits; the rest are random.
  static constexpr std::array<int, 14> random_bytes = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15};
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    uuid_t raw;
    uuid_generate_random(raw);
    for (int at : random_bytes) {
      // 248 = 4 * 62: dropping the top values keeps every character equally likely.
      if (raw[at] < 248 && out.size() < count) out += alphabet[raw[at] % alphabet.size()];
    }
  }
  return out;
}

}  // namespace store
