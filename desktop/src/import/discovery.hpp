#pragma once
// Finding the graph folder to import below a folder the user picked. `discover` walks the picked
// folder depth first, without following symbolic links and without leaving the folder, and sorts
// what it finds into graph folders (a folder holding a `graph.json` that is not itself a folder) and
// presentation folders (HTML pages but no `graph.json`). A `Discovery` turns the outcome into the
// texts the import shows: the one graph folder, or why there is none or more than one, and a notice
// about presentation folders. The walk is bounded in depth and in the number of entries it reads, so
// a huge or hostile tree ends the search with a message instead of running on.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace import_discovery {

inline constexpr std::size_t max_depth = 64;          // the picked folder is depth 0
inline constexpr std::size_t max_entries = 50'000;    // entries read across the whole search
inline constexpr std::size_t max_list_lines = 12;     // folders named one per line in a message

struct Discovery {
  std::filesystem::path root;  // the picked folder exactly as given, not resolved
  std::vector<std::filesystem::path> graph_folders;         // root joined with each relative path, sorted
  std::vector<std::filesystem::path> presentation_folders;  // the same way, sorted

  // The one graph folder, or the message for none or several.
  std::expected<std::filesystem::path, std::string> editable_folder() const;
  // The notice about presentation folders; nothing when none was found.
  std::optional<std::string> presentation_notice() const;
  // Bullet lines naming the folders relative to the root, at most twelve and a summing-up line.
  std::string folder_list(const std::vector<std::filesystem::path>& folders) const;
};

std::expected<Discovery, std::string> discover(const std::filesystem::path& picked);

// "Could not finish searching "PATH": ERROR. Select a readable editable graph folder directly. ..."
std::string search_error(const std::filesystem::path& path, const std::string& error);

// A path as messages show it: between straight double quotes, in UTF-8 (bytes that are not UTF-8
// become U+FFFD).
std::string quoted_path(const std::filesystem::path& path);

}  // namespace import_discovery
