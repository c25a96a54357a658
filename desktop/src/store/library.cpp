// The library root, its single-instance lock, project folder names and the checked reading of a
// revision record.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <validation/validation.hpp>

#include "store/internal.hpp"
#include "store/store.hpp"

namespace store {
namespace fs = std::filesystem;
using internal::fail;

namespace internal {

// Gives two lower-case hex digits per digest byte, high half first: byte 0xAF becomes "af".
// SHA-256's 32 bytes therefore give 64 characters, the exact form project_folder_name accepts when
// leftovers are removed, so a change of case or length here must be made there too.
std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Uses stat, so links are followed and a dangling link counts as absent. ENOTDIR, where a parent
// is a plain file, also means absent. Other errors, such as a refused permission, are returned, so
// that callers don't mistake "could not look" for "not there".
Result<bool> exists(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return fail(system_error_text(errno));
}

// Best effort: the error code overload keeps a failed removal from throwing, and callers are not
// told that something stayed behind.
void remove_tree(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

std::string string_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a reference, either into the object, which must outlive it, or to a shared empty array
// that is static so that the reference stays valid after the return. A missing member thus loops
// zero times.
const nlohmann::json& array_member(const nlohmann::json& object, const char* key) {
  static const nlohmann::json empty = nlohmann::json::array();
  if (!object.is_object()) return empty;
  auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

}  // namespace internal

Store::Store(fs::path root, int lock) : root_(std::move(root)), lock_(lock) {}

// Leaves -1 in the moved-from store, so that its destructor doesn't close the descriptor and drop
// the lock the new store now holds.
Store::Store(Store&& other) noexcept
    : root_(std::move(other.root_)), lock_(std::exchange(other.lock_, -1)), session_(std::move(other.session_)) {}

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    // The library held until now is unlocked first; without this its descriptor would leak and
    // that library would stay locked for the life of the process.
    if (lock_ >= 0) ::close(lock_);
    root_ = std::move(other.root_);
    lock_ = std::exchange(other.lock_, -1);
    session_ = std::move(other.session_);
  }
  return *this;
}

Store::~Store() {
  if (lock_ >= 0) ::close(lock_);
}

Result<Store> Store::open_library(const fs::path& root) {
  std::error_code error;
  // Creates the root along with projects/, so the lock file below has a folder to go in. Folders
  // that already exist are no error.
  fs::create_directories(root / "projects", error);
  if (error) return fail(system_error_text(error.value()));

  // Close-on-exec: a lock inherited by a program started from this one would outlive us.
  int lock = ::open((root / "library.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return fail(system_error_text(errno));
  // LOCK_NB makes a second instance fail at once instead of waiting for the first to exit. The
  // lock belongs to the open descriptor, so it lasts until the store closes it.
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return fail("This project library is already open in another Vantrel Graph instance.");
  }
  // With the lock held no other run is writing here, so what is in progress is left over.
  internal::remove_leftovers(root);
  return Store(root, lock);
}

// Hashing the id means that no character of it, such as a slash or "..", reaches the path, and
// that the same id leads to the same folder.
fs::path Store::directory(const fs::path& root, std::string_view id) {
  return root / "projects" / internal::sha256_hex(id);
}

fs::path Store::directory(std::string_view id) const { return directory(root_, id); }

// Reads one revision, current.json or previous.json, and returns it only if everything it relies
// on holds. The tombstone is checked first, so a deleted project fails here for either name, which
// also stops listing, recovery and a second deletion from using it.
Result<Record> Store::record_file(const fs::path& folder, std::string_view name) const {
  auto deleted = internal::exists(folder / "deleted.json");
  if (!deleted) return fail(deleted.error());
  if (*deleted) return fail("This saved graph has been deleted.");

  struct stat info {};
  // lstat doesn't follow links, so a link standing in for the project folder is refused even when
  // it leads to a real folder.
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail("Invalid managed project directory.");

  auto file = open_contained(folder, name);
  if (!file) return fail(file.error());
  auto value = read_json_limited(*file, record_limit);
  if (!value) return fail(value.error());
  auto record = record_from_json(std::move(*value));
  if (!record) return fail(record.error());
  if (auto valid = validation::validate(*record->graph); !valid) return fail(valid.error());

  // The folder name must be the hash of the id inside the graph, so a project folder copied under
  // another name is refused. Revision 0 is never accepted.
  if (folder.filename().native() != internal::sha256_hex(graph_id(*record->graph)) ||
      record->revision == 0) {
    return fail("Project identity or revision mismatch.");
  }

  // Every attachment the graph names must have a stored file that resolves inside the folder; one
  // bad attachment makes the whole revision unreadable, which is what lets callers fall back to
  // the previous one.
  for (const auto& attachment : internal::array_member(*record->graph, "attachments")) {
    auto found = record->files.find(internal::string_member(attachment, "id"));
    if (found == record->files.end()) return fail("Committed attachment is missing.");
    const auto& stored = found->second;
    if (stored.size() < 8 || !stored.starts_with("objects/")) {
      return fail("Invalid managed attachment record.");
    }
    if (auto resolved = contained_file(folder, stored); !resolved) return fail(resolved.error());
  }
  return record;
}

}  // namespace store
