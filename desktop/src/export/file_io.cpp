/*
 * Turns POSIX file calls into Result values, passing errno through os_failure right after a call
 * fails. read_some may return fewer bytes than asked, so callers loop until 0, while write_all
 * does its own looping.
 */
#include "export/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "store/files.hpp"
#include "store/internal.hpp"

namespace exporting {

std::unexpected<std::string> os_failure(int error) { return std::unexpected(store::system_error_text(error)); }

std::string in_folder(const std::string& message, const std::filesystem::path& folder) {
  return message + " at path " + store::internal::quoted(folder);
}

Result<File> open_file(const std::filesystem::path& path, int flags, unsigned mode) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return os_failure(errno);
  return File(fd);
}

Result<std::size_t> read_some(const File& file, char* data, std::size_t size) {
  while (true) {
    ssize_t got = ::read(file.get(), data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return os_failure(errno);
  }
}

Result<void> write_all(const File& file, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(file.get(), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    // A write that takes nothing sets no errno, and retrying it could loop forever, so it ends as
    // an I/O error.
    if (written == 0) return os_failure(EIO);
    // After a short write only the rest is sent: with 4 of 10 bytes taken, data moves on by 4 and
    // size drops to 6.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

Result<void> sync_file(const File& file) {
  if (::fsync(file.get()) != 0) return os_failure(errno);
  return {};
}

}  // namespace exporting
