/*
 * Gives the export tests their temporary folders, hand-built projects, file helpers and main(). A
 * Project keeps its stored files, file map and document in step through attach(), and record()
 * hands the last two to an export. Failing file helpers throw, which ends the test at once, while
 * a failed mount is only remembered for the test to ask about. main() redirects the home folders
 * before a test runs.
 */
#include "support.hpp"

#include <stdlib.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace export_test {

TempDir::TempDir() {
  // mkdtemp() replaces the six X's in place, so the pattern must be a writable string and
  // afterwards holds the real path.
  std::string pattern = (fs::temp_directory_path() / "vg-export-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken write permission off the folder, which would stop the removal of what is
  // in it. Errors go to `ignored` because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

Project::Project(const fs::path& folder, const std::string& title) : folder_(folder) {
  fs::create_directories(folder_ / "objects");
  document_ = {{"schemaVersion", 1},
               {"graph", {{"id", "graph-export"}, {"title", title}}},
               {"nodeTypes", {{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}}}},
               {"edgeTypes", {{{"id", "link"}, {"label", "linked to"}, {"color", "#ed8679"}, {"directed", true}}}},
               {"nodes", nlohmann::json::array()},
               {"edges", nlohmann::json::array()},
               {"attachments", nlohmann::json::array()}};
}

std::string Project::attach(const std::string& path, std::string_view bytes, const std::string& mime,
                            std::optional<std::string> transcript) {
  // Numbered from the map's size before the insert: the first call gives attachment-1 stored as
  // objects/object-1, the second attachment-2 and object-2.
  const std::string id = "attachment-" + std::to_string(files_.size() + 1);
  const std::string stored = "objects/object-" + std::to_string(files_.size() + 1);
  write_file(folder_ / stored, bytes);
  files_[id] = stored;
  nlohmann::json attachment = {{"id", id}, {"path", path}, {"name", fs::path(path).filename().string()}, {"mime", mime}, {"source", "test"}};
  if (transcript) attachment["transcriptId"] = *transcript;
  document_["attachments"].push_back(attachment);
  // Each attachment gets a node of its own that lists it, so none is left unreferenced in the
  // graph.
  document_["nodes"].push_back({{"id", "node-" + id},
                                {"typeId", "person"},
                                {"label", "Holder of " + id},
                                {"notes", ""},
                                {"properties", nlohmann::json::object()},
                                {"attachmentIds", {id}}});
  return id;
}

store::Record Project::record() const { return store::Record{3, store::share(document_), files_}; }

exporting::ProgressSink Reports::sink() {
  return [this](const exporting::Progress& progress) {
    seen.push_back(progress);
    // Runs after the report is kept, so the callback sees it in `seen` and can set `cancel` at a
    // chosen point of the export.
    if (on_report) on_report(progress, *this);
  };
}

std::vector<std::string> Reports::files() const {
  std::vector<std::string> out;
  for (const auto& report : seen) out.push_back(report.file);
  return out;
}

Mount::Mount(const fs::path& at, const char* options, bool read_only) : at_(at) {
  fs::create_directories(at);
  mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options) == 0;
}

Mount::~Mount() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one check covers opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (auto& byte : out) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run.
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return out;
}

std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    auto relative = fs::relative(entry.path(), folder).string();
    out.push_back(entry.is_directory() ? relative + "/" : relative);
  }
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace export_test

// The tests never see the real home folder: HOME and the XDG folders point into a temporary folder.
int main(int argc, char** argv) {
  // Local to main(), so the folder outlives the whole test run and is removed on return.
  export_test::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
