// Attachment paths become real file names inside the library, backups and exports on every desktop
// system, so besides the schema's character rule a path must avoid what Windows refuses or
// silently alters: long segments, trailing dots and reserved device names.
#include <cstddef>
#include <string_view>

#include "validation/validation.hpp"

namespace validation {
namespace {

constexpr std::size_t kMaxSegmentBytes = 255;

bool allowed_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool stem_is(std::string_view stem, std::string_view name) {
  if (stem.size() != name.size()) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (ascii_lower(stem[i]) != name[i]) return false;
  }
  return true;
}

// Device names are reserved whatever extension follows them (con.txt is still the console).
bool device_name(std::string_view segment) {
  const std::string_view stem = segment.substr(0, segment.find('.'));
  for (std::string_view name : {"con", "prn", "aux", "nul"}) {
    if (stem_is(stem, name)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    const std::string_view head = stem.substr(0, 3);
    return stem_is(head, "com") || stem_is(head, "lpt");
  }
  return false;
}

bool portable_segment(std::string_view segment) {
  // A trailing dot also rules out "." and "..".
  if (segment.empty() || segment.size() > kMaxSegmentBytes || segment.back() == '.') return false;
  for (char c : segment) {
    if (!allowed_char(c)) return false;
  }
  return !device_name(segment);
}

}  // namespace

bool portable_path(std::string_view path) {
  if (path.size() < 7 || !path.starts_with("assets/")) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!portable_segment(segment)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace validation
