// The search below the picked folder. Folders are kept in one table of (parent, name, depth) while
// the walk runs, and their paths are built only when a folder is visited or reported, so a wide or
// deep tree costs memory for its names, not for a full path per folder. Every entry the walk reads
// is counted against the search's limit; symbolic links below the picked folder are never followed.
#include "import/discovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "store/files.hpp"
#include "store/internal.hpp"
#include "store/utf8.hpp"

namespace import_discovery {
namespace fs = std::filesystem;

namespace {

// Converts to the error side of any expected whose error is a string, so functions with different
// result types can all return it.
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

std::string display(const fs::path& path) { return store::utf8_lossy(path.native()); }

std::string cannot_access(const fs::path& root, int error) {
  return "Cannot access the selected folder " + quoted_path(root) + ": " + store::system_error_text(error);
}

constexpr const char* not_a_folder = "Choose an extracted folder to search for editable graphs.";

std::string outside_or_repeated(const fs::path& folder) {
  return "Cannot finish searching " + quoted_path(folder) +
         ": a linked folder leads outside the selected folder or repeats a folder already searched. Select the "
         "editable graph folder directly.";
}

// Shared by the depth and the entry limit. The callers pass the picked folder, not the one where
// the walk stopped, because the advice is to pick again closer to the graph.
std::string too_large(const fs::path& root) {
  return "The folder " + quoted_path(root) +
         " contains too many files or too many levels of subfolders to finish searching. Select a folder closer "
         "to your graph and try again. Nothing was imported.";
}

std::string errno_search_error(const fs::path& path, int error) {
  return search_error(path, store::system_error_text(error));
}

// The canonical form of a path (links resolved), or the errno of the failure.
std::expected<fs::path, int> resolved_path(const fs::path& path) {
  // realpath allocates its result with malloc, so it has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::unexpected(errno);
  return fs::path(real.get());
}

// Compares whole path components, not characters: with base /data/graphs, /data/graphs/a is
// inside, but /data/graphs2 is not, since "graphs" and "graphs2" differ. The base itself counts as
// inside, which the picked folder needs on its own visit. Both paths must already be canonical, as
// ".." is not interpreted here.
bool lies_inside(const fs::path& path, const fs::path& base) {
  auto [in_base, in_path] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return in_base == base.end();
}

// Only the text after the last dot counts, in any ASCII case: "Index.HTML" matches,
// "page.html.bak" does not.
bool html_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // A name that only begins with the dot (".html") has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  auto extension = name.substr(dot + 1);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded(extension.size(), '\0');
  std::ranges::transform(extension, folded.begin(), lower);
  return folded == "htm" || folded == "html";
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// One folder met during the walk; the picked folder is entry 0.
struct Folder {
  // Index into the folder table. Entry 0 names itself as parent, so climbing has to stop at 0.
  std::size_t parent;
  std::string name;
  std::size_t depth;
};

// Serves for one run only: the visited digests and the entry count carry over, so a second run
// would meet the picked folder's digest and fail as a repeat.
class Walk {
 public:
  explicit Walk(fs::path root) : root_(std::move(root)) { folders_.push_back({0, {}, 0}); }

  // The folder's path as walked: the picked folder itself, or the picked folder joined with the
  // names on the way down.
  fs::path path_of(std::size_t index) const {
    if (index == 0) return root_;
    std::vector<const std::string*> names;
    // Climbs from the folder to the root, so the names come out innermost first and are joined in
    // reverse: for "b" below the root and "c" below "b", it collects c, b and builds root/b/c.
    for (std::size_t at = index; at != 0; at = folders_[at].parent) names.push_back(&folders_[at].name);
    fs::path path = root_;
    for (auto name = names.rbegin(); name != names.rend(); ++name) path /= **name;
    return path;
  }

  // Depth first with an explicit stack, so deep nesting does not use up the call stack. The first
  // failing visit ends the whole search, even when graph folders have already been found.
  std::expected<void, std::string> run(const fs::path& canonical_root) {
    std::vector<std::size_t> stack{0};
    while (!stack.empty()) {
      const std::size_t index = stack.back();
      // Popped before the visit, because the visit pushes the subfolders onto this same stack.
      stack.pop_back();
      if (auto visited = visit(index, canonical_root, stack); !visited) return visited;
    }
    return {};
  }

  // readdir gives names in no particular order; sorting makes the messages list folders the same
  // way each time.
  std::vector<fs::path> sorted_paths(const std::vector<std::size_t>& indices) const {
    std::vector<fs::path> paths;
    paths.reserve(indices.size());
    for (auto index : indices) paths.push_back(path_of(index));
    std::ranges::stable_sort(paths);
    return paths;
  }

  std::vector<std::size_t> graphs;
  std::vector<std::size_t> presentations;

 private:
  std::expected<void, std::string> visit(std::size_t index, const fs::path& canonical_root,
                                         std::vector<std::size_t>& stack) {
    const fs::path path = path_of(index);
    // Copied out, not held by reference: adding subfolders below can reallocate the table.
    const std::size_t depth = folders_[index].depth;

    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return fail(errno_search_error(path, errno));
    // Only the picked folder may be reached through a link.
    if (S_ISLNK(info.st_mode) && index != 0) return {};
    auto resolved = resolved_path(path);
    if (!resolved) return fail(errno_search_error(path, resolved.error()));
    // The link test above sees only the last component of the path. Resolving the whole path also
    // catches a folder higher up that has turned into a link since it was listed. The inside test
    // comes first, so a path outside is never recorded as visited.
    if (!lies_inside(*resolved, canonical_root) || !visited_.insert(store::internal::sha256_hex(resolved->native())).second) {
      return fail(outside_or_repeated(path));
    }
    // Depth 64 is still searched; a folder at depth 65 ends the search, even if it is empty.
    if (depth > max_depth) return fail(too_large(root_));

    // No link is followed when the folder is opened either, should it have become one meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (index == 0 ? 0 : O_NOFOLLOW));
    if (fd < 0) return fail(errno_search_error(path, errno));
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    std::unique_ptr<DIR, CloseDir> listing(::fdopendir(fd));
    if (!listing) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return fail(errno_search_error(path, error));
    }

    bool holds_html = false;
    while (true) {
      // readdir returns null both at the end and on an error; only an errno cleared beforehand
      // tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(listing.get());
      if (entry == nullptr) {
        if (errno != 0) return fail(errno_search_error(path, errno));
        break;
      }
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      // Files, links and folders all count, over all folders together: entry 50,000 passes and the
      // next one fails.
      if (++entries_ > max_entries) return fail(too_large(root_));

      unsigned char type = entry->d_type;
      // Some file systems do not report the type while listing, so the entry is asked itself,
      // without following a link.
      if (type == DT_UNKNOWN) {
        struct stat own {};
        if (::fstatat(::dirfd(listing.get()), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
          return fail(errno_search_error(path / entry->d_name, errno));
        }
        type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISREG(own.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        // The name is copied because the next readdir may overwrite the entry.
        folders_.push_back({index, std::string(name), depth + 1});
        stack.push_back(folders_.size() - 1);
      } else if (type == DT_REG && html_name(name)) {
        holds_html = true;
      }  // links and every other kind are passed over
    }

    // Subfolders are already on the stack by now, so they are searched even when this folder
    // proves to be a graph folder.
    struct stat graph {};
    if (::fstatat(::dirfd(listing.get()), "graph.json", &graph, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISDIR(graph.st_mode)) {
        graphs.push_back(index);
        // Returning here keeps a graph folder with HTML pages out of the presentation list. A
        // graph.json that is itself a folder falls through to the HTML test instead.
        return {};
      }
    } else if (errno != ENOENT) {
      return fail(errno_search_error(path, errno));
    }
    if (holds_html) presentations.push_back(index);
    return {};
  }

  fs::path root_;
  std::vector<Folder> folders_;
  std::unordered_set<std::string> visited_;  // digests of the canonical paths already searched
  std::size_t entries_ = 0;
};

}  // namespace

std::string quoted_path(const fs::path& path) { return store::utf8_lossy(store::internal::quoted(path)); }

std::string search_error(const fs::path& path, const std::string& error) {
  return "Could not finish searching " + quoted_path(path) + ": " + error +
         ". Select a readable editable graph folder directly. Nothing was imported.";
}

std::expected<Discovery, std::string> discover(const fs::path& picked) {
  struct stat info {};
  // stat follows links, so the picked folder may itself be one.
  if (::stat(picked.c_str(), &info) != 0) return fail(cannot_access(picked, errno));
  if (!S_ISDIR(info.st_mode)) return fail(not_a_folder);
  auto canonical_root = resolved_path(picked);
  if (!canonical_root) return fail(errno_search_error(picked, canonical_root.error()));

  // The walk starts from the path as picked, while the canonical root serves only for the inside
  // test; the reported paths therefore keep the user's spelling.
  Walk walk(picked);
  if (auto walked = walk.run(*canonical_root); !walked) return std::unexpected(walked.error());
  return Discovery{picked, walk.sorted_paths(walk.graphs), walk.sorted_paths(walk.presentations)};
}

std::string Discovery::folder_list(const std::vector<fs::path>& folders) const {
  std::string lines;
  const std::size_t shown = std::min(folders.size(), max_list_lines);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) lines += '\n';
    // The relative path of the root to itself would be just ".", so it gets a label instead.
    lines += folders[i] == root ? std::string("\u2022 Selected folder")
                                : "\u2022 " + display(folders[i].lexically_relative(root));
  }
  // With 15 folders, 12 are named and the last line says 3 more.
  if (folders.size() > max_list_lines) {
    lines += "\n\u2026 and " + std::to_string(folders.size() - max_list_lines) + " more folders";
  }
  return lines;
}

std::optional<std::string> Discovery::presentation_notice() const {
  if (presentation_folders.empty()) return std::nullopt;
  return "Found " + std::to_string(presentation_folders.size()) +
         " possible presentation folder(s) with HTML files but no graph.json:\n\n" +
         folder_list(presentation_folders) +
         "\n\nPresentation exports are for viewing and cannot be imported as editable graphs. Open their HTML file "
         "in a browser to view them. To edit, use an editable project export containing graph.json.";
}

std::expected<fs::path, std::string> Discovery::editable_folder() const {
  // With exactly one graph folder the presentation notice is not part of the result; a caller that
  // wants it asks for it separately.
  if (graph_folders.size() == 1) return graph_folders.front();
  const auto notice = presentation_notice();
  const std::string notice_text = notice ? "\n\n" + *notice : std::string();
  if (graph_folders.empty()) {
    return fail("No editable graph found in " + quoted_path(root) +
                " or its subfolders. No graph.json file was found.\n\nChoose an extracted editable project folder. "
                "If the graph is saved in the old browser editor, open it there and choose Export \u2192 Editable "
                "project." +
                notice_text);
  }
  // Reached only with two or more graph folders: the choice is left to the user, not guessed.
  return fail("Found " + std::to_string(graph_folders.size()) + " folders containing graph.json inside " +
              quoted_path(root) + ":\n\n" + folder_list(graph_folders) +
              "\n\nChoose Import graph again and select the folder for the graph you want. Nothing was imported." +
              notice_text);
}

}  // namespace import_discovery
