// Strings make up nearly all of a large document, so their written length is computed here from
// the escaping rules nlohmann uses (with dump()'s defaults: no ASCII escaping, strict UTF-8),
// eight bytes at a time where nothing needs escaping. Numbers, booleans and null are handed to
// nlohmann's own serialiser so their text is exactly what dump() gives. The walk keeps its own
// stack: a deeply nested document cannot exhaust the thread's stack here.
#include "validation/compact_size.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace validation {
namespace {

using nlohmann::json;

// Receives the serialiser's output and keeps only its length.
class ByteCounter final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char) override { ++count_; }
  void write_characters(const char*, std::size_t length) override { count_ += length; }
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// True when any of the eight bytes is not plain printable ASCII or is '"' or '\\'; exact, no
// false negatives (the classic "has a byte less than n" and "has a zero byte" tests).
bool needs_care(std::uint64_t word) {
  const std::uint64_t control = (word - kOnes * 0x20) & ~word;
  const std::uint64_t quote = ((word ^ (kOnes * '"')) - kOnes) & ~(word ^ (kOnes * '"'));
  const std::uint64_t backslash = ((word ^ (kOnes * '\\')) - kOnes) & ~(word ^ (kOnes * '\\'));
  return ((word | control | quote | backslash) & kHighBits) != 0;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence starting at p (whose first byte is not ASCII), or
// 0 when it is malformed, overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  const std::size_t left = static_cast<std::size_t>(end - p);
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continuation(p[2])) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continuation(p[2]) || !continuation(p[3])) return 0;
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high ? 4 : 0;
  }
  return 0;
}

// The written length of a string with its quotes, or nothing for invalid UTF-8.
std::optional<std::size_t> string_size(std::string_view text) {
  std::size_t size = text.size() + 2;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!needs_care(word)) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c >= 0x80) {
      const std::size_t length = sequence_length(p, end);
      if (length == 0) return std::nullopt;
      p += length;
      continue;
    }
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      size += 1;  // a backslash and one letter
    } else if (c < 0x20) {
      size += 5;  // \u00XX
    }
    ++p;
  }
  return size;
}

}  // namespace

std::expected<std::size_t, std::string> compact_size(const json& document) {
  auto counter = std::make_shared<ByteCounter>();
  // The serialiser dump() uses, with dump()'s defaults, for everything that is not a string.
  nlohmann::detail::serializer<json> writer(counter, ' ');
  std::size_t size = 0;
  bool valid = true;

  struct Frame {
    const json* container;
    json::const_iterator next;
  };
  std::vector<Frame> stack;

  const auto add_string = [&](std::string_view text) {
    const auto written = string_size(text);
    if (written) {
      size += *written;
    } else {
      valid = false;
    }
  };
  const auto add_value = [&](const json& value) {
    switch (value.type()) {
      case json::value_t::object:
      case json::value_t::array:
        // Brackets and separating commas; keys, colons and members are added as they are visited.
        size += value.empty() ? 2 : value.size() + 1;
        if (!value.empty()) stack.push_back({&value, value.cbegin()});
        break;
      case json::value_t::string:
        add_string(value.get_ref<const std::string&>());
        break;
      default:
        writer.dump(value, false, false, 0);
        break;
    }
  };

  add_value(document);
  while (!stack.empty() && valid) {
    Frame& frame = stack.back();
    if (frame.next == frame.container->cend()) {
      stack.pop_back();
      continue;
    }
    const auto member = frame.next++;
    if (frame.container->is_object()) {
      add_string(member.key());
      size += 1;  // the colon
    }
    add_value(*member);  // may grow the stack; frame is not used after this
  }
  if (!valid) return std::unexpected(std::string("a text is not valid UTF-8"));
  return size + counter->count();
}

}  // namespace validation
