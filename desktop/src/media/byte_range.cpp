#include "media/byte_range.hpp"

#include <algorithm>
#include <limits>

namespace media {
namespace {

// At least one decimal digit, optionally after a single "+", nothing else, within 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The last offset of a part that starts at `start` and may reach `last`, at most part_limit long.
// Written as a distance so that no sum can wrap.
std::uint64_t clipped_end(std::uint64_t start, std::uint64_t last) {
  return start + std::min(last - start, part_limit - 1);
}

}  // namespace

std::optional<ByteSpan> byte_range(std::string_view value, std::uint64_t size) {
  if (size == 0) return std::nullopt;
  constexpr std::string_view unit = "bytes=";
  if (!value.starts_with(unit)) return std::nullopt;
  value.remove_prefix(unit.size());
  const auto dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = value.substr(0, dash);
  const auto second = value.substr(dash + 1);
  const std::uint64_t last = size - 1;

  if (first.empty()) {  // the final n bytes
    const auto n = number(second);
    if (!n || *n == 0) return std::nullopt;
    const std::uint64_t start = *n >= size ? 0 : size - *n;
    return ByteSpan{start, clipped_end(start, last)};
  }

  const auto start = number(first);
  if (!start || *start >= size) return std::nullopt;
  if (second.empty()) return ByteSpan{*start, clipped_end(*start, last)};
  auto end = number(second);
  if (!end) return std::nullopt;
  end = std::min(*end, last);
  if (*start > *end) return std::nullopt;
  return ByteSpan{*start, clipped_end(*start, *end)};
}

bool plain_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return c == '\t' || (c >= ' ' && c <= '~');
  });
}

}  // namespace media
