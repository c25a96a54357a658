#pragma once
// Helpers shared by the library's operations (not part of the module's interface).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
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
inline constexpr std::string_view import_folder_prefix = ".import-";
inline constexpr std::size_t random_name_length = 6;

// A fresh name of one of those kinds.
std::string in_progress_name(std::string_view prefix);

// Creates a fresh folder of one of those kinds in `parent` (exclusively, mode 0777 less the
// file-creation mask) and gives its path; the system error text followed by " at path " and the
// quoted path when it cannot be made.
Result<std::filesystem::path> new_in_progress_folder(const std::filesystem::path& parent, std::string_view prefix);

// Removes, from a library whose lock is held, the temporary files and unfinished creation and
// import folders that an earlier run left behind, and nothing else. Failures are ignored: what stays is only
// wasted space, never read.
void remove_leftovers(const std::filesystem::path& root);

// A path in straight double quotes, as messages show it.
std::string quoted(const std::filesystem::path& path);

// copy_file that also tells whether it created the target, so a caller removes only its own file.
Result<std::uint64_t> copy_file(const OpenFile& source, const std::filesystem::path& target, bool& created);

// atomic_json of a record given by its parts, its graph either as a document or as the compact
// text of one, so that a graph serialised once is written as often as needed without a copy.
Result<void> atomic_record(const std::filesystem::path& target, std::uint64_t revision,
                           const nlohmann::json& graph, const std::map<std::string, std::string>& files);
Result<void> atomic_record_text(const std::filesystem::path& target, std::uint64_t revision,
                                std::string_view graph_text, const std::map<std::string, std::string>& files);

// The compact JSON text of a value (sorted keys, UTF-8 as is), the same bytes atomic_json writes for
// it; the serialiser's message when a string is not UTF-8. It is written into `room` (emptied
// first), made large enough for `expected_size` bytes, so a text of about that size is written
// without growing its string on the way.
Result<std::string> compact_text(const nlohmann::json& value, std::size_t expected_size, std::string room = {});

// The room to make for the text of a document that replaces one whose text had `size` bytes: an
// edit rarely grows a document by an eighth.
inline std::size_t room_after(std::size_t size) { return size + size / 8 + 4096; }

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
