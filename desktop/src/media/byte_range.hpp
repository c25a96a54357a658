#pragma once
// The size limits of attachment answers and the one byte-range form they accept: a single
// "bytes=" range, open-ended or suffix, clipped to the file and to at most 1 MiB.
#include <cstdint>
#include <optional>
#include <string_view>

namespace media {

// Largest file answered whole (inclusive). Bounds the memory of one answer.
inline constexpr std::uint64_t whole_file_limit = 16 * 1024 * 1024;
// Largest part of a file answered at once: per range, and the first answer of audio or video.
inline constexpr std::uint64_t part_limit = 1024 * 1024;

// Inclusive byte offsets of the part to answer.
struct ByteSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const ByteSpan&) const = default;
};

// The part a Range header value asks for in a file of this size, or nothing when it cannot be
// answered (the request then gets 416). Several ranges, an empty file, a start at or past the end
// and anything that is not exactly one well-formed range give nothing.
std::optional<ByteSpan> byte_range(std::string_view value, std::uint64_t size);

// True when every byte is a visible ASCII character, a space or a tab: what a header value may
// hold here, both for a Range header worth reading and for a Content-Type worth sending.
bool plain_header_value(std::string_view value);

}  // namespace media
