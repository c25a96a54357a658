#pragma once
// Export test equipment, beside the store tests' helpers (temporary folders, file helpers, and the
// main() that points HOME and the XDG folders at a temporary folder): a project folder whose stored
// files and revision record the tests build by hand, a recorder of progress reports that may set the cancel flag at a
// chosen report, small tmpfs mounts for a full or read-only disk, and file helpers.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/progress.hpp"
#include "store/record.hpp"
#include "support.hpp"

namespace export_test {

namespace fs = std::filesystem;
using store_test::read_file;
using store_test::TempDir;
using store_test::write_file;

// A project folder with stored objects and the document that lists them.
class Project {
 public:
  explicit Project(const fs::path& folder, const std::string& title = "Fixture graph");
  // Adds an attachment at `path` whose stored file holds `bytes`; a node lists it. Answers its id.
  std::string attach(const std::string& path, std::string_view bytes, const std::string& mime = "application/octet-stream",
                     std::optional<std::string> transcript = std::nullopt);
  void set_title(nlohmann::json title) { document_["graph"]["title"] = std::move(title); }
  nlohmann::json& document() { return document_; }
  store::Record record() const;
  fs::path stored(const std::string& id) const { return folder_ / files_.at(id); }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  nlohmann::json document_;
  std::map<std::string, std::string> files_;
};

// Keeps every report; runs `on_report` (when set) after keeping it.
struct Reports {
  std::vector<exporting::Progress> seen;
  std::atomic<bool> cancel{false};
  std::function<void(const exporting::Progress&, Reports&)> on_report;
  exporting::ProgressSink sink();
  std::vector<std::string> files() const;
};

// A small tmpfs mounted on a fresh folder for the object's life; not mounted where mounting is not
// allowed (no root), which the tests check to skip.
class Mount {
 public:
  Mount(const fs::path& at, const char* options, bool read_only);
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  explicit operator bool() const { return mounted_; }
  const fs::path& path() const { return at_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

std::string pattern_bytes(std::size_t size, unsigned seed = 1);
// Every path below `folder`, relative, sorted; folders end in "/".
std::vector<std::string> tree(const fs::path& folder);

}  // namespace export_test
