#include "export/unfinished.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "store/files.hpp"
#include "store/internal.hpp"

namespace exporting {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t note_limit = 64 * 1024;
constexpr std::string_view backup_prefix = "Graph-";
constexpr std::string_view backup_infix = " - Editable-";

const char* kind_name(Unfinished kind) {
  return kind == Unfinished::presentation_zip ? "presentation-zip" : "backup-folder";
}

// A path is any run of bytes; the note keeps it as hexadecimal text so that a folder whose name is
// not UTF-8 is noted as well as any other.
std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

bool letters_and_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool temporary_name(std::string_view name) {
  const auto prefix = store::internal::temporary_file_prefix;
  return name.size() == prefix.size() + store::internal::random_name_length && name.starts_with(prefix) &&
         letters_and_digits(name.substr(prefix.size()));
}

bool backup_name(std::string_view name) {
  constexpr std::size_t suffix = 6;
  if (!name.starts_with(backup_prefix) || name.size() < backup_prefix.size() + backup_infix.size() + suffix) return false;
  return name.substr(name.size() - suffix - backup_infix.size(), backup_infix.size()) == backup_infix &&
         letters_and_digits(name.substr(name.size() - suffix));
}

void forget(const fs::path& root) {
  if (::unlink((root / unfinished_note_name).c_str()) == 0) (void)store::sync_directory(root);
}

// The path a note names: absolute, and without a NUL byte, which the system calls would stop at
// while the name checks below read on past it.
std::optional<fs::path> noted_path(const nlohmann::json& note) {
  const auto bytes = from_hex(store::internal::string_member(note, "path"));
  if (!bytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  fs::path path(*bytes);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// Removes the noted work when it is still what the note says; links are never followed.
void remove_noted(Unfinished kind, const fs::path& path) {
  const auto name = path.filename().native();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (kind == Unfinished::presentation_zip) {
    if (!temporary_name(name) || !S_ISREG(info.st_mode) || ::unlink(path.c_str()) != 0) return;
  } else {
    if (!backup_name(name) || !S_ISDIR(info.st_mode)) return;
    struct stat document {};
    // A backup that got its graph.json is complete: the run ended between publishing and forgetting.
    if (::lstat((path / "graph.json").c_str(), &document) == 0 || errno != ENOENT) return;
    store::internal::remove_tree(path);
  }
  (void)store::sync_directory(path.parent_path());
}

}  // namespace

UnfinishedNote::UnfinishedNote(fs::path library_root) : root_(std::move(library_root)) {}

UnfinishedNote::~UnfinishedNote() { drop(); }

Result<void> UnfinishedNote::record(Unfinished kind, const fs::path& path) {
  std::error_code error;
  const auto absolute = fs::absolute(path, error);
  if (error) {
    drop();
    return os_failure(error.value());
  }
  nlohmann::json note = {{"kind", kind_name(kind)}, {"path", to_hex(absolute.native())}};
  // Noted before the file is made: a note that may have reached the disk is forgotten again.
  written_ = true;
  auto written = store::atomic_json(root_ / unfinished_note_name, note);
  if (!written) drop();  // the replacement leaves the target as it was
  return written;
}

void UnfinishedNote::drop() {
  if (std::exchange(written_, false)) forget(root_);
}

void remove_unfinished_export(const fs::path& library_root) {
  const auto file = library_root / unfinished_note_name;
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return;
  if (auto note = store::read_json_limited(file, note_limit); note && note->is_object()) {
    const auto kind = store::internal::string_member(*note, "kind");
    if (const auto path = noted_path(*note)) {
      if (kind == kind_name(Unfinished::presentation_zip)) remove_noted(Unfinished::presentation_zip, *path);
      if (kind == kind_name(Unfinished::backup_folder)) remove_noted(Unfinished::backup_folder, *path);
    }
  }
  forget(library_root);
}

}  // namespace exporting
