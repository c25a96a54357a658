// Reading a graph folder and publishing it as a new project. The folder is outside input, and may
// change while it is read: it is opened once, and graph.json and every attachment are opened below
// that descriptor one segment at a time, never through a link or a ".." segment, without waiting on
// anything that is not a regular file, and read from the descriptor that was checked. graph.json is
// read within the size limit and must pass the graph validation. The new project is assembled out
// of sight and appears by one rename that never replaces anything already at its name.
#include "import/graph_import.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "import/discovery.hpp"
#include "store/internal.hpp"
#include "store/random.hpp"
#include "validation/validation.hpp"

namespace graph_import {
namespace fs = std::filesystem;
using import_discovery::quoted_path;

namespace {

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

std::string os_error(int error) { return store::system_error_text(error); }

// Whether anything, a link included, is at the path; the system's error text when that cannot be told.
std::expected<bool, std::string> occupied(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return fail(os_error(errno));
}

// Moves the assembled folder to its final name, refusing to replace whatever may be there.
std::expected<void, std::string> publish(const fs::path& assembled, const fs::path& target) {
  if (::renameat2(AT_FDCWD, assembled.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail(os_error(errno));
  // A file system without the no-replace rename: the caller has checked that the name is free, and
  // the store lock keeps it so.
  if (::rename(assembled.c_str(), target.c_str()) != 0) return fail(os_error(errno));
  return {};
}

// The picked graph folder, opened once, and its document read from inside it. Everything the import
// takes from the folder is opened relative to that one descriptor.
struct Source {
  store::Descriptor folder;
  nlohmann::json document;
};

// The graph folder, opened: as given (links followed), or below the picked folder without a link.
std::expected<store::Descriptor, std::string> open_graph_folder(const fs::path& folder, const fs::path& within) {
  const auto cannot_access = [&](const std::string& why) {
    return fail("Cannot access the selected folder " + quoted_path(folder) + ": " + why);
  };
  const auto relative = within.empty() ? fs::path() : folder.lexically_relative(within);
  const bool below = !relative.empty() && relative != ".";
  // O_PATH opens nothing but the name, so whatever stands there (a FIFO too) answers at once.
  store::Descriptor opened(::open((below ? within : folder).c_str(), O_PATH | O_CLOEXEC));
  struct stat info {};
  if (!opened || ::fstat(opened.get(), &info) != 0) return cannot_access(os_error(errno));
  if (below) {
    if (!S_ISDIR(info.st_mode)) return cannot_access(os_error(ENOTDIR));
    auto inner = store::open_contained_folder(opened, relative.generic_string());
    if (!inner) return cannot_access(inner.error());
    opened = std::move(*inner);
    if (::fstat(opened.get(), &info) != 0) return cannot_access(os_error(errno));
  }
  if (!S_ISDIR(info.st_mode)) return fail("Choose the extracted folder that directly contains graph.json.");
  return opened;
}

std::expected<Source, std::string> read_source(const fs::path& folder, const fs::path& within) {
  auto graph_folder = open_graph_folder(folder, within);
  if (!graph_folder) return fail(graph_folder.error());
  store::Descriptor opened = std::move(*graph_folder);
  struct stat info {};

  if (::fstatat(opened.get(), "graph.json", &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      return fail("graph.json was not found in " + quoted_path(folder) +
                  ". Choose the folder that directly contains graph.json, usually a subfolder named after the "
                  "graph. Keep its assets folder alongside it. To create an editable export, open the graph in "
                  "the old browser editor and choose Export \u2192 Editable project.");
    }
    return fail("Cannot access graph.json in " + quoted_path(folder) + ": " + os_error(errno));
  }

  const auto cannot_read = [&](const std::string& why) {
    return fail("Cannot read graph.json in " + quoted_path(folder) + ": " + why);
  };
  auto file = store::open_contained(opened, folder, "graph.json");
  if (!file) return cannot_read(file.error());
  auto document = store::read_json_limited(*file, graph_file_limit);
  if (!document) return cannot_read(document.error());

  if (auto valid = validation::validate(*document); !valid) return fail(valid.error());
  return Source{std::move(opened), std::move(*document)};
}

// Copies the attachment files and writes revision 1 inside the assembly folder.
std::expected<void, std::string> assemble(const fs::path& assembly, const Source& source, const fs::path& folder,
                                          const nlohmann::json& document) {
  const fs::path objects = assembly / "objects";
  if (::mkdir(objects.c_str(), 0777) != 0) return fail(os_error(errno));

  std::map<std::string, std::string> files;
  for (const auto& attachment : store::internal::array_member(document, "attachments")) {
    const auto path = store::internal::string_member(attachment, "path");
    auto file = store::open_contained(source.folder, folder, path);
    if (!file) {
      return fail("Cannot read attachment " + quoted_path(path) + " in " + quoted_path(folder) + ": " +
                  file.error());
    }
    const auto stored = "objects/" + store::random_uuid();
    if (auto copied = store::copy_file(*file, assembly / stored); !copied) {
      return fail("Cannot copy attachment " + quoted_path(path) + " from " + quoted_path(folder) +
                  " into the app library: " + copied.error());
    }
    files[store::internal::string_member(attachment, "id")] = stored;
  }
  // The stored files' folder entries are durable before the record names them.
  if (auto synced = store::sync_directory(objects); !synced) return synced;
  return store::internal::atomic_record(assembly / "current.json", 1, document, files);
}

}  // namespace

std::expected<nlohmann::json, std::string> read_import_graph(const fs::path& folder, const fs::path& within) {
  auto source = read_source(folder, within);
  if (!source) return fail(source.error());
  return std::move(source->document);
}

std::expected<std::optional<std::string>, std::string> import_conflict(const store::Store& library,
                                                                       const fs::path& folder, const fs::path& within) {
  auto document = read_import_graph(folder, within);
  if (!document) return fail(document.error());
  auto exists = occupied(library.directory(store::graph_id(*document)));
  if (!exists) return fail(exists.error());
  if (!*exists) return std::optional<std::string>();
  return std::optional(store::internal::string_member((*document)["graph"], "title"));
}

std::expected<store::Opened, std::string> import_as(store::Store& library, const fs::path& folder,
                                                    bool separate_copy, const fs::path& within) {
  // Read again: the folder may have changed while the user was asked.
  auto source = read_source(folder, within);
  if (!source) return fail(source.error());
  auto& document = source->document;

  if (separate_copy) {
    auto& header = document["graph"];
    const auto title = store::internal::string_member(header, "title");
    header["id"] = "graph-" + store::random_uuid();
    header["title"] = title + " (imported copy)";
    if (auto valid = validation::validate(document); !valid) return fail(valid.error());
  }

  const auto id = store::graph_id(document);
  const fs::path target = library.directory(id);
  auto exists = occupied(target);
  if (!exists) return fail(exists.error());
  if (*exists) {
    return fail("This graph ID is already in the library. Import a separate copy or open the existing saved graph.");
  }

  const fs::path projects = library.root() / "projects";
  auto assembly = store::internal::new_in_progress_folder(projects, store::internal::import_folder_prefix);
  if (!assembly) return fail(assembly.error());
  auto published = assemble(*assembly, *source, folder, document);
  if (published) published = publish(*assembly, target);
  if (!published) {
    store::internal::remove_tree(*assembly);
    return fail(published.error());
  }

  // From here on the project is in the library, even when what follows fails.
  if (auto synced = store::sync_directory(projects); !synced) return fail(synced.error());
  return library.open(id);
}

}  // namespace graph_import
