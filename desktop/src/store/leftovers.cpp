// Names of the work a write keeps in progress, and the removal of what a stopped run left of it.
// A run killed during a save leaves its temporary file (up to the size of a whole revision) beside
// the record; one killed while creating or importing a project leaves the hidden folder it was
// assembling. No
// listing or reading ever looks at either, so they would stay for good. Only entries whose name,
// place and kind are exactly those of such work are touched: a temporary file is a regular file in
// the library root or directly in a project folder, a creation or import folder a real folder
// directly in projects/. Symbolic links are never followed nor removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "store/internal.hpp"
#include "store/random.hpp"

namespace store::internal {
namespace {
namespace fs = std::filesystem;

bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool in_progress(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + random_name_length && name.starts_with(prefix) &&
         std::ranges::all_of(name.substr(prefix.size()), letter_or_digit);
}

// A project folder is named by the lower-case hex SHA-256 of its graph's id.
bool project_folder_name(std::string_view name) {
  return name.size() == 64 &&
         std::ranges::all_of(name, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Folder = std::unique_ptr<DIR, CloseDir>;

// Opens a real folder (not a link to one) for listing and for removals relative to it.
Folder open_folder(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  Folder folder(::fdopendir(fd));
  if (!folder) ::close(fd);
  return folder;
}

// Each entry of the folder with its kind as lstat gives it.
template <class Visit>
void each_entry(DIR* folder, Visit&& visit) {
  while (const dirent* entry = ::readdir(folder)) {
    struct stat info {};
    if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    visit(std::string_view(entry->d_name), info.st_mode);
  }
}

void remove_temporary_files(DIR* folder) {
  each_entry(folder, [folder](std::string_view name, mode_t mode) {
    if (S_ISREG(mode) && in_progress(name, temporary_file_prefix)) {
      ::unlinkat(::dirfd(folder), std::string(name).c_str(), 0);
    }
  });
}

}  // namespace

std::string in_progress_name(std::string_view prefix) {
  return std::string(prefix) + random_alnum(random_name_length);
}

Result<fs::path> new_in_progress_folder(const fs::path& parent, std::string_view prefix) {
  for (int attempt = 0;; ++attempt) {
    fs::path folder = parent / in_progress_name(prefix);
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    return fail(system_error_text(error) + " at path " + quoted(folder));
  }
}

void remove_leftovers(const fs::path& root) {
  const Folder library = open_folder(AT_FDCWD, root.c_str());
  if (!library) return;
  remove_temporary_files(library.get());

  const Folder projects = open_folder(::dirfd(library.get()), "projects");
  if (!projects) return;
  each_entry(projects.get(), [&](std::string_view name, mode_t mode) {
    if (!S_ISDIR(mode)) return;
    const std::string entry(name);
    if (in_progress(name, creation_folder_prefix) || in_progress(name, import_folder_prefix)) {
      remove_tree(root / "projects" / entry);
    } else if (project_folder_name(name)) {
      if (const Folder project = open_folder(::dirfd(projects.get()), entry.c_str())) {
        remove_temporary_files(project.get());
      }
    }
  });
}

}  // namespace store::internal
