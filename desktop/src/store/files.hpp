#pragma once
// The file primitives every file of the project library passes through:
// - atomic_json: compact JSON (sorted keys; a Record as revision, graph, files) written to a synced
//   owner-only temporary file in the target's folder, renamed over the target, folder synced;
// - sync_directory: flushes a folder's entries to stable storage;
// - read_json_limited: reads and parses a JSON file of at most `limit` bytes, nesting limited;
// - contained_file: resolves a stored relative path to a regular file inside a folder, refusing
//   unsafe segments and symbolic links;
// - copy_file: copies into a new file and checks the byte count against the source's size.
// Reading and copying also take a file opened already (open_file.hpp), which is how a file that
// must be inside a folder is read: the path is only ever resolved by the one open.
// Failures are the system's error text ("No such file or directory (os error 2)") or a fixed message.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/open_file.hpp"
#include "store/record.hpp"

namespace store {

template <class T>
using Result = std::expected<T, std::string>;

inline constexpr std::uint64_t metadata_limit = 16ull * 1024 * 1024;  // settings, imports, transcripts
inline constexpr std::uint64_t record_limit = 32ull * 1024 * 1024;    // current.json, previous.json

// The operating system's description of an error number followed by the number in parentheses.
std::string system_error_text(int error);

Result<void> atomic_json(const std::filesystem::path& target, const nlohmann::json& value);
Result<void> atomic_json(const std::filesystem::path& target, const Record& record);

Result<void> sync_directory(const std::filesystem::path& folder);

// A file by path is opened only when it is a regular file (a FIFO or device is refused with
// not_regular_message, never waited on); links are followed.
Result<nlohmann::json> read_json_limited(const std::filesystem::path& file, std::uint64_t limit);
Result<nlohmann::json> read_json_limited(const OpenFile& file, std::uint64_t limit);

Result<std::filesystem::path> contained_file(const std::filesystem::path& folder,
                                             std::string_view relative);

// The source by path as read_json_limited opens it; an open source is read from where it stands,
// its size as it was when it was opened.
Result<std::uint64_t> copy_file(const std::filesystem::path& source,
                                const std::filesystem::path& target);
Result<std::uint64_t> copy_file(const OpenFile& source, const std::filesystem::path& target);

}  // namespace store
