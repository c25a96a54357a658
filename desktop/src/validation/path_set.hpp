#pragma once
// The collision rule for attachment paths. Two paths collide when they would name the same file or
// folder on a case-insensitive file system (ASCII case), except that any number of paths may share
// a folder that they all spell the same way. The paths are kept as a tree of folder and file names,
// so adding a path costs time and memory in proportion to its length, whatever its depth.
#include <cstddef>
#include <string_view>
#include <vector>

namespace validation {

class PathSet {
 public:
  // Adds a path; false when it collides with a path added before. The set keeps views into the
  // paths, which must outlive it.
  bool add(std::string_view path);

 private:
  // One name inside a folder, spelt as the first path that used it. Entry i is folder number i + 1;
  // number 0 is the top, above every path.
  struct Entry {
    std::string_view name;
    std::size_t folder;
    bool is_folder;
  };

  // The entry for `name` in `folder`, compared without ASCII case, added when there is none.
  Entry& find_or_add(std::size_t folder, std::string_view name, bool is_folder, std::size_t& number,
                     bool& added);
  void grow();

  std::vector<Entry> entries_;
  // An open-addressing table of entry numbers (0: free), its size a power of two, at most half full.
  std::vector<std::size_t> slots_;
};

}  // namespace validation
