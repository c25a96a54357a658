// The saved-graphs listing, deletion by tombstone, and recovery of a graph whose current revision
// has become unreadable from its previous one, keeping the pre-recovery record files.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "store/internal.hpp"
#include "store/random.hpp"
#include "store/store.hpp"

namespace store {
namespace fs = std::filesystem;
using internal::fail;

namespace {

nlohmann::json readable_entry(const Record& record, bool recovery) {
  const auto& header = record.graph->at("graph");
  nlohmann::json entry;
  entry["id"] = header.contains("id") ? header["id"] : nlohmann::json();
  entry["title"] = header.contains("title") ? header["title"] : nlohmann::json();
  entry["updatedAt"] = internal::string_member(header, "updatedAt");
  entry["recovery"] = recovery;
  return entry;
}

// Has the same keys as a readable entry, with a null id because no record could be read to supply
// one. The empty updatedAt sorts it after every dated entry.
nlohmann::json unreadable_entry(const std::string& message) {
  return {{"id", nullptr},
          {"title", "Unavailable project"},
          {"updatedAt", ""},
          {"error", "No usable saved revision. Import an editable backup. " + message}};
}

}  // namespace

// A project whose revisions can't be read still gets an entry, so one damaged record doesn't hide
// the others. Failures to read the projects folder or to examine an entry in it end the whole
// listing instead.
Result<nlohmann::json> Store::list() const {
  const fs::path projects = root_ / "projects";
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(projects.c_str()));
  if (!dir) return fail(system_error_text(errno));

  std::vector<nlohmann::json> entries;
  while (true) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end.
    // Clearing it before each call is what tells the two apart, since the calls made in the loop
    // body may have set it.
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (!item) {
      if (errno != 0) return fail(system_error_text(errno));
      break;
    }
    std::string_view name = item->d_name;
    if (name.starts_with('.')) continue;  // ".", "..", and folders still being assembled
    const fs::path folder = projects / std::string(name);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
    if (!S_ISDIR(info.st_mode)) continue;
    auto deleted = internal::exists(folder / "deleted.json");
    if (!deleted) return fail(deleted.error());
    if (*deleted) continue;

    auto current = record_file(folder, "current.json");
    if (current) {
      entries.push_back(readable_entry(*current, false));
    } else if (auto previous = record_file(folder, "previous.json")) {
      entries.push_back(readable_entry(*previous, true));
    } else {
      // Both revisions failed; the reason shown is the current one's, not the previous one's.
      entries.push_back(unreadable_entry(current.error()));
    }
  }

  // Newest first by the updatedAt text, byte by byte; ties keep the folder's order.
  std::stable_sort(entries.begin(), entries.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    // The strict comparison puts the larger text first and lets equal texts keep their order:
    // "2024-05-02" comes before "2024-04-30", and "" last. Text order matches time order only
    // while all values share one format.
    return internal::string_member(a, "updatedAt") > internal::string_member(b, "updatedAt");
  });
  return nlohmann::json(std::move(entries));
}

// Marks the project as deleted by writing deleted.json and leaves its records and attachments in
// place. At least one revision must be readable, so an unknown or already deleted id fails before
// anything is written.
Result<void> Store::delete_project(std::string_view id) {
  const fs::path folder = directory(id);
  if (!record_file(folder, "current.json")) {
    if (auto previous = record_file(folder, "previous.json"); !previous) return fail(previous.error());
  }
  if (auto written = atomic_json(folder / "deleted.json", nlohmann::json{{"id", std::string(id)}}); !written) {
    return fail(written.error());
  }
  // Done only after the tombstone is written, so a failed deletion leaves the open session as it
  // was. Sessions on other projects are not touched.
  if (session_ && session_->folder == folder) session_.reset();
  return {};
}

// Offers the previous revision only when the current one can't be read, so recovery can't roll
// back a healthy project. Nothing is written here.
Result<Record> Store::recovery_candidate(std::string_view id) const {
  const fs::path folder = directory(id);
  if (record_file(folder, "current.json")) {
    return fail("The current project is readable. Reopen it without recovery.");
  }
  auto previous = record_file(folder, "previous.json");
  if (!previous) return fail("No usable previous revision. Import an editable backup. " + previous.error());
  return previous;
}

Result<Opened> Store::recover(std::string_view id, const Record& candidate) {
  // The candidate was obtained earlier, so the conditions are checked again and the revision on
  // disk is compared with it before anything changes.
  auto now = recovery_candidate(id);
  if (!now) return fail(now.error());
  if (*now != candidate) return fail("The saved revision changed. Reopen the graph before recovering.");

  const fs::path folder = directory(id);
  // A new random name for each recovery keeps the files saved by an earlier one from being
  // overwritten.
  const fs::path recovery = folder / ("recovery-" + random_uuid());
  if (::mkdir(recovery.c_str(), 0777) != 0) return fail(system_error_text(errno));

  auto previous = open_contained(folder, "previous.json");
  if (!previous) return fail(previous.error());
  if (auto copied = store::copy_file(*previous, recovery / "previous.json"); !copied) return fail(copied.error());

  const fs::path current_path = folder / "current.json";
  struct stat info {};
  // A missing current.json is accepted, as there is nothing to keep. If it exists but can't be
  // opened or copied, recovery stops, because the write below would replace the only copy.
  if (::lstat(current_path.c_str(), &info) == 0) {
    auto current = open_contained(folder, "current.json");
    if (!current) return fail(current.error());
    if (auto copied = store::copy_file(*current, recovery / "current.json"); !copied) return fail(copied.error());
  } else if (errno != ENOENT) {
    return fail(system_error_text(errno));
  }
  // The copies' folder is synced first, then the project folder that holds its entry, both before
  // current.json is replaced. A crash after the replacement then still finds the old files.
  if (auto synced = sync_directory(recovery); !synced) return fail(synced.error());
  if (auto synced = sync_directory(folder); !synced) return fail(synced.error());

  // At the largest 64-bit value, adding one would wrap to 0, a revision record_file refuses.
  if (candidate.revision == std::numeric_limits<std::uint64_t>::max()) {
    return fail("Project revision overflow.");
  }
  // The recovered graph is saved as a new revision with the candidate's content: a candidate at
  // revision 7 becomes current revision 8. previous.json is not changed here.
  Record raised{candidate.revision + 1, candidate.graph, candidate.files};
  if (auto written = atomic_json(current_path, raised); !written) return fail(written.error());

  // Opens the project from what was just written rather than from the candidate in memory, then
  // attaches the notice that tells the caller a recovery took place.
  auto opened = open(id);
  if (!opened) return fail(opened.error());
  opened->recovery = std::string(recovery_notice);
  return opened;
}

}  // namespace store
