/*
 * Builds the projects, progress recordings and small disks that the export tests run on.
 * Project::attach() writes a stored file, then enters it in both the file map and the document,
 * and record() joins the two into the revision an export reads. Reports and Mount stand apart: one
 * keeps progress through a callback, the other holds a tmpfs for its lifetime.
 */
#include "fixtures.hpp"

#include <stdlib.h>
#include <sys/mount.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace export_test {

Project::Project(const fs::path& folder, const std::string& title)
    : folder_(folder), document_(store_test::make_graph("graph-export", title)) {
  fs::create_directories(folder_ / "objects");
}

std::string Project::attach(const std::string& path, std::string_view bytes, const std::string& mime,
                            std::optional<std::string> transcript) {
  const std::string id = "attachment-" + std::to_string(files_.size() + 1);
  const std::string stored = "objects/object-" + std::to_string(files_.size() + 1);
  write_file(folder_ / stored, bytes);
  files_[id] = stored;
  store_test::add_attachment(document_, id, path, mime);
  // Relies on add_attachment() having put the new entry last.
  if (transcript) document_["attachments"].back()["transcriptId"] = *transcript;
  return id;
}

store::Record Project::record() const { return store::Record{3, store::share(document_), files_}; }

// The sink holds a pointer to this Reports, which must outlive the export using it.
exporting::ProgressSink Reports::sink() {
  return [this](const exporting::Progress& progress) {
    seen.push_back(progress);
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
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (auto& byte : out) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the lowest bits of such a generator repeat after very few steps.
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
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace export_test

