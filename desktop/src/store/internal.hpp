#pragma once
// Helpers shared by the library's operations (not part of the module's interface).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/files.hpp"

namespace store::internal {

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

// The names of what a write in progress keeps in the library until it is done: a temporary file
// beside the file it will replace, and a project being assembled under projects/, each named by its
// prefix and random_name_length random letters and digits. Nothing else in the library is named so,
// which is what lets an opening library remove those that a stopped run left behind.
inline constexpr std::string_view temporary_file_prefix = ".tmp";
inline constexpr std::string_view creation_folder_prefix = ".create-";
inline constexpr std::size_t random_name_length = 6;

// A fresh name of one of those kinds.
std::string in_progress_name(std::string_view prefix);

// Removes, from a library whose lock is held, the temporary files and unfinished creation folders
// that an earlier run left behind, and nothing else. Failures are ignored: what stays is only
// wasted space, never read.
void remove_leftovers(const std::filesystem::path& root);

// A path in straight double quotes, as messages show it.
std::string quoted(const std::filesystem::path& path);

// copy_file that also tells whether it created the target, so a caller removes only its own file.
Result<std::uint64_t> copy_file(const std::filesystem::path& source, const std::filesystem::path& target,
                                bool& created);

// atomic_json of a record that, with `keep`, also hands back the exact bytes written; and the
// atomic write of bytes kept that way, so a record held in memory is not serialised twice.
Result<void> atomic_json(const std::filesystem::path& target, const Record& record, std::string& written,
                         bool keep);
Result<void> atomic_bytes(const std::filesystem::path& target, std::string_view bytes);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// Whether something exists at the path (links followed). A missing entry, or a path through
// something that is not a folder, is "no"; any other failure is the system's error text.
Result<bool> exists(const std::filesystem::path& path);

// Removes a folder tree; used only to clean up a project that was never published.
void remove_tree(const std::filesystem::path& folder);

// The string member of an object, the empty string when absent or not a string.
std::string string_member(const nlohmann::json& object, const char* key);

// The array member of an object, an empty array when absent or not an array.
const nlohmann::json& array_member(const nlohmann::json& object, const char* key);

}  // namespace store::internal
