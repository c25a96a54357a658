// Each entry of the tree is keyed by its folder's number and its own name compared without ASCII
// case, so a lookup costs the length of one name. Because a folder entry is shared only by paths
// that spell it alike, all paths that reach an entry also spell every folder above it alike: the
// tree gives the same answers as comparing whole prefixes, without ever copying one.
#include "validation/path_set.hpp"

#include <cstdint>

namespace validation {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the lower-case name, started from the folder's number.
std::size_t name_hash(std::size_t folder, std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull ^ (static_cast<std::uint64_t>(folder) * 0x9e3779b97f4a7c15ull);
  for (char c : name) {
    hash ^= static_cast<unsigned char>(ascii_lower(c));
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void PathSet::grow() {
  std::vector<std::size_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t number = 1; number <= entries_.size(); ++number) {
    const Entry& entry = entries_[number - 1];
    std::size_t at = name_hash(entry.folder, entry.name) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = number;
  }
  slots_ = std::move(slots);
}

PathSet::Entry& PathSet::find_or_add(std::size_t folder, std::string_view name, bool is_folder,
                                     std::size_t& number, bool& added) {
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = name_hash(folder, name) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    Entry& entry = entries_[slots_[at] - 1];
    if (entry.folder == folder && same_name(entry.name, name)) {
      number = slots_[at];
      added = false;
      return entry;
    }
  }
  entries_.push_back(Entry{name, folder, is_folder});
  number = slots_[at] = entries_.size();
  added = true;
  return entries_.back();
}

bool PathSet::add(std::string_view path) {
  std::size_t folder = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = path.find('/', from);
    const bool is_folder = slash != std::string_view::npos;
    const std::string_view name = path.substr(from, is_folder ? slash - from : std::string_view::npos);
    std::size_t number = 0;
    bool added = false;
    const Entry& entry = find_or_add(folder, name, is_folder, number, added);
    // Only the same folder, spelt the same way, may be shared by several paths.
    if (!added && !(entry.name == name && entry.is_folder && is_folder)) return false;
    if (!is_folder) return true;
    folder = number;
    from = slash + 1;
  }
}

}  // namespace validation
