#pragma once
// The few kernel calls the exports make on their own files, each failure given as the system's
// error text ("No space left on device (os error 28)"): an owned descriptor, reads that retry an
// interruption, writes that write everything, and the sync to disk. A failure to write what the
// export makes is told with the folder it was writing into, so the user knows which disk refused.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "store/open_file.hpp"

namespace exporting {

template <class T>
using Result = std::expected<T, std::string>;

// The system's text for the error number of the last failed call.
std::unexpected<std::string> os_failure(int error);

// `message`, then " at path " and `folder` in double quotes: a write into `folder` failed.
std::string in_folder(const std::string& message, const std::filesystem::path& folder);

template <class T>
Result<T> written_in(Result<T> result, const std::filesystem::path& folder) {
  if (!result) return std::unexpected(in_folder(result.error(), folder));
  return result;
}

// A file descriptor closed when it goes out of scope.
using File = store::Descriptor;

// open(2) with the given flags and mode; the system's error text on failure.
Result<File> open_file(const std::filesystem::path& path, int flags, unsigned mode = 0);

// Up to `size` bytes; 0 at the end of the file.
Result<std::size_t> read_some(const File& file, char* data, std::size_t size);
Result<void> write_all(const File& file, const char* data, std::size_t size);
Result<void> sync_file(const File& file);

}  // namespace exporting
