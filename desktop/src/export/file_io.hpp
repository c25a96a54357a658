#pragma once
// The few kernel calls the exports make on their own files, each failure given as the system's
// error text ("No space left on device (os error 28)"): an owned descriptor, reads that retry an
// interruption, writes that write everything, and the sync to disk.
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

// A file descriptor closed when it goes out of scope.
using File = store::Descriptor;

// open(2) with the given flags and mode; the system's error text on failure.
Result<File> open_file(const std::filesystem::path& path, int flags, unsigned mode = 0);

// Up to `size` bytes; 0 at the end of the file.
Result<std::size_t> read_some(const File& file, char* data, std::size_t size);
Result<void> write_all(const File& file, const char* data, std::size_t size);
Result<void> sync_file(const File& file);

}  // namespace exporting
