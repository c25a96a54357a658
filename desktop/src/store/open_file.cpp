// Descriptor-based opening. Every step that decides something about a file is either taken on the
// descriptor that is then read, or is only a first look that the open descriptor confirms: a path
// is walked one segment at a time with openat from the folder above, never following a link, and
// the last segment is opened without blocking and checked again with fstat.
#include "store/open_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "store/files.hpp"

namespace store {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> fail(std::string_view message) { return std::unexpected(std::string(message)); }
std::unexpected<std::string> fail_errno(int error) { return std::unexpected(system_error_text(error)); }

// Open flags for reading a file that is expected to be regular: a FIFO opened so answers at once
// (and is then refused), a terminal never becomes the controlling one.
constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// A folder on the way to a file: opened only as a place to resolve names from.
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool unsafe_segment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return true;
  // A NUL would cut the path short at the system interface, so it is as unsafe as a separator.
  return segment.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos;
}

// Why opening `name` below `parent` failed with `error`: a link where none may be gives the link
// message, whatever the kernel said (ELOOP for a file, ENOTDIR for a folder).
std::unexpected<std::string> open_failure(int parent, const std::string& name, int error) {
  if (error == ELOOP || error == ENOTDIR) {
    struct stat own {};
    if (::fstatat(parent, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) {
      return fail(link_refused_message);
    }
  }
  return fail_errno(error);
}

// The last segment's folder, open, and the last segment's name, after every segment on the way
// was checked as it is opened; the last one has been looked at (lstat-like) and is a regular file.
struct Walked {
  Descriptor parent;  // empty while the parent is the starting folder itself
  std::string last;
};

std::expected<Walked, std::string> walk(int start, std::string_view relative) {
  Walked walked;
  auto parent = [&] { return walked.parent ? walked.parent.get() : start; };
  std::string previous;  // the segment before, opened as a folder only once the next one is known safe
  std::size_t begin = 0;
  while (true) {
    const auto slash = relative.find('/', begin);
    const auto segment = relative.substr(begin, slash == std::string_view::npos ? slash : slash - begin);
    if (unsafe_segment(segment)) return fail(unsafe_path_message);
    if (!previous.empty()) {
      Descriptor folder(::openat(parent(), previous.c_str(), folder_flags | O_NOFOLLOW));
      if (!folder) return open_failure(parent(), previous, errno);
      walked.parent = std::move(folder);
    }
    std::string name(segment);
    struct stat own {};
    if (::fstatat(parent(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno(errno);
    if (S_ISLNK(own.st_mode)) return fail(link_refused_message);
    if (slash == std::string_view::npos) {
      if (!S_ISREG(own.st_mode)) return fail(not_regular_message);
      walked.last = std::move(name);
      return walked;
    }
    previous = std::move(name);
    begin = slash + 1;
  }
}

// Opens `name` below `parent` for reading and confirms on the descriptor that it is a regular file.
std::expected<OpenFile, std::string> open_checked(int parent, const char* name, int extra_flags,
                                                  std::string_view refusal, fs::path path) {
  Descriptor file(::openat(parent, name, read_flags | extra_flags));
  if (!file) {
    if ((extra_flags & O_NOFOLLOW) != 0 && errno == ELOOP) return fail(refusal);
    return fail_errno(errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail(refusal);
  return OpenFile{std::move(file), static_cast<std::uint64_t>(info.st_size), std::move(path)};
}

std::expected<fs::path, std::string> resolved_folder(const fs::path& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return fail_errno(errno);
  return fs::path(real.get());
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Descriptor::release() { return std::exchange(fd_, -1); }

void Descriptor::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<Descriptor, std::string> open_folder(const fs::path& folder) {
  Descriptor opened(::open(folder.c_str(), folder_flags));
  if (!opened) return fail_errno(errno);
  return opened;
}

std::expected<OpenFile, std::string> open_contained(const Descriptor& folder, const fs::path& folder_path,
                                                    std::string_view relative) {
  auto walked = walk(folder.get(), relative);
  if (!walked) return std::unexpected(walked.error());
  const int parent = walked->parent ? walked->parent.get() : folder.get();
  auto opened = open_checked(parent, walked->last.c_str(), O_NOFOLLOW, not_regular_message,
                             folder_path / std::string(relative));
  if (!opened && opened.error() == not_regular_message) {
    // Became a link since it was looked at: say so, as the look would have.
    struct stat own {};
    if (::fstatat(parent, walked->last.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) {
      return fail(link_refused_message);
    }
  }
  return opened;
}

std::expected<OpenFile, std::string> open_contained(const fs::path& folder, std::string_view relative) {
  auto base = resolved_folder(folder);
  if (!base) return std::unexpected(base.error());
  auto opened = open_folder(*base);
  if (!opened) return std::unexpected(opened.error());
  return open_contained(*opened, *base, relative);
}

std::expected<Descriptor, std::string> open_contained_folder(const Descriptor& folder, std::string_view relative) {
  Descriptor current;
  std::size_t begin = 0;
  while (true) {
    const auto slash = relative.find('/', begin);
    const auto segment = relative.substr(begin, slash == std::string_view::npos ? slash : slash - begin);
    if (unsafe_segment(segment)) return fail(unsafe_path_message);
    const int parent = current ? current.get() : folder.get();
    const std::string name(segment);
    Descriptor next(::openat(parent, name.c_str(), folder_flags | O_NOFOLLOW));
    if (!next) return open_failure(parent, name, errno);
    current = std::move(next);
    if (slash == std::string_view::npos) return current;
    begin = slash + 1;
  }
}

std::expected<fs::path, std::string> check_contained(const fs::path& folder, std::string_view relative) {
  auto base = resolved_folder(folder);
  if (!base) return std::unexpected(base.error());
  auto opened = open_folder(*base);
  if (!opened) return std::unexpected(opened.error());
  auto walked = walk(opened->get(), relative);
  if (!walked) return std::unexpected(walked.error());
  return *base / std::string(relative);
}

std::expected<OpenFile, std::string> open_regular(const fs::path& file, LastLink last_link,
                                                  std::string_view refusal) {
  const bool refuse_link = last_link == LastLink::refuse;
  // A first look by name, so that nothing but a regular file is ever opened (opening a device can
  // do things); the open descriptor is checked again below.
  struct stat info {};
  if ((refuse_link ? ::lstat(file.c_str(), &info) : ::stat(file.c_str(), &info)) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail(refusal);
  return open_checked(AT_FDCWD, file.c_str(), refuse_link ? O_NOFOLLOW : 0, refusal, file);
}

}  // namespace store
