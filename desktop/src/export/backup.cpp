// The editable backup writer, step by step: validate, create the folder under its final name, plan
// the copies, copy each file while hashing it, write the document as .graph.pending, read every
// file and the document back, and only then rename .graph.pending to graph.json and sync the
// folders. Until that end the folder is the writer's: every failure path removes it.
#include "export/backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "export/backup_name.hpp"
#include "export/copy_plan.hpp"
#include "export/file_io.hpp"
#include "export/sha256.hpp"
#include "export/unfinished.hpp"
#include "store/files.hpp"
#include "store/internal.hpp"
#include "store/random.hpp"
#include "validation/validation.hpp"

namespace backup {
namespace fs = std::filesystem;
using exporting::File;
using exporting::Progress;
using exporting::Result;

namespace {

constexpr std::uint64_t document_limit = 16ull * 1024 * 1024;
constexpr auto report_interval = std::chrono::milliseconds(100);

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// The backup folder while it is being written: removed with everything in it unless kept.
class PendingFolder {
 public:
  PendingFolder() = default;
  PendingFolder(const PendingFolder&) = delete;
  PendingFolder& operator=(const PendingFolder&) = delete;
  ~PendingFolder() {
    if (!path_.empty()) store::internal::remove_tree(path_);
  }
  void own(fs::path path) { path_ = std::move(path); }
  fs::path keep() { return std::exchange(path_, {}); }

 private:
  fs::path path_;
};

Result<fs::path> canonical_folder(const fs::path& chosen) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(chosen.c_str(), nullptr), &std::free);
  if (!real) return exporting::os_failure(errno);
  return fs::path(real.get());
}

// Creates "Graph-<title> - Editable-XXXXXX" inside `parent`, drawing new letters on a collision;
// the folder is noted in the library before it exists, where the library can be written.
Result<fs::path> create_backup_folder(const fs::path& parent, const std::string& cleaned,
                                      exporting::UnfinishedNote& note) {
  for (int attempt = 0;; ++attempt) {
    auto path = parent / folder_name(cleaned, store::random_alnum(6));
    struct stat taken {};
    if (attempt < 100 && ::lstat(path.c_str(), &taken) == 0) continue;
    (void)note.record(exporting::Unfinished::backup_folder, path);
    if (::mkdir(path.c_str(), 0777) == 0) return path;
    const int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    return fail(store::system_error_text(error) + " at path " + store::internal::quoted(path));
  }
}

Result<void> create_parents(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return fail(store::system_error_text(error.value()));
  return {};
}

struct Copied {
  std::string path;
  std::uint64_t bytes = 0;
  exporting::Sha256::Digest digest{};
};

// The running state of one backup: the byte counts, the rate timer of the chunk reports, the one
// copy buffer, and the flag and sink it was given.
class Writer {
 public:
  Writer(const std::atomic<bool>& cancel, const exporting::ProgressSink& sink)
      : cancel_(cancel), sink_(sink), buffer_(exporting::chunk_size, '\0') {}

  Result<void> cancelled() const { return exporting::cancelled(cancel_); }

  void report(std::string file, bool finishing = false, bool committing = false) {
    if (sink_) sink_(Progress{completed, total, std::move(file), finishing, committing});
  }
  void start_timer() { timer_ = std::chrono::steady_clock::now(); }
  // A chunk report at most once per interval; sending one restarts the timer.
  void report_chunk(const std::string& file) {
    const auto now = std::chrono::steady_clock::now();
    if (now - timer_ < report_interval) return;
    report(file);
    timer_ = now;
  }

  // Copies one planned file into its place in the backup `folder`, hashing it; stops as soon as the
  // file proves to be of another size than planned. A failed write names the folder.
  Result<Copied> copy(exporting::StoredFiles& stored_files, const exporting::PlannedFile& planned,
                      const fs::path& folder) {
    const fs::path target = folder / planned.path;
    if (auto stop = cancelled(); !stop) return std::unexpected(stop.error());
    if (auto made = create_parents(target); !made) return std::unexpected(exporting::in_folder(made.error(), folder));
    auto opened = stored_files.open(planned.stored);
    if (!opened) return std::unexpected(opened.error());
    const File& in = opened->descriptor;
    auto out = exporting::written_in(exporting::open_file(target, O_WRONLY | O_CREAT | O_TRUNC, 0666), folder);
    if (!out) return std::unexpected(out.error());
    exporting::Sha256 digest;
    if (auto stop = cancelled(); !stop) return std::unexpected(stop.error());
    Copied copied{planned.path, 0, {}};
    while (true) {
      auto got = exporting::read_some(in, buffer_.data(), buffer_.size());
      if (!got) return std::unexpected(got.error());
      if (*got == 0) break;
      if (auto written = exporting::write_all(*out, buffer_.data(), *got); !written) {
        return std::unexpected(exporting::in_folder(written.error(), folder));
      }
      digest.update(std::string_view(buffer_.data(), *got));
      completed += *got;
      copied.bytes += *got;
      if (copied.bytes > planned.size) break;  // grown: no need to read the rest
      report_chunk(planned.path);
      if (auto stop = cancelled(); !stop) return std::unexpected(stop.error());
    }
    if (copied.bytes != planned.size) return fail("Attachment changed during backup: " + planned.path);
    if (auto synced = exporting::sync_file(*out); !synced) {
      return std::unexpected(exporting::in_folder(synced.error(), folder));
    }
    copied.digest = digest.finish();
    report(planned.path);
    return copied;
  }

  // Reads a copied file back, opened below the open backup folder as a stored file is, and compares
  // its length and digest with those of the copy.
  Result<void> verify(const File& folder, const fs::path& folder_path, const Copied& copied) {
    auto opened = store::open_contained(folder, folder_path, copied.path);
    if (!opened) return std::unexpected(opened.error());
    const File& in = opened->descriptor;
    exporting::Sha256 digest;
    std::uint64_t bytes = 0;
    while (true) {
      if (auto stop = cancelled(); !stop) return std::unexpected(stop.error());
      auto got = exporting::read_some(in, buffer_.data(), buffer_.size());
      if (!got) return std::unexpected(got.error());
      if (*got == 0) break;
      digest.update(std::string_view(buffer_.data(), *got));
      bytes += *got;
    }
    if (bytes != copied.bytes || digest.finish() != copied.digest) {
      return fail("Backup verification failed: " + copied.path);
    }
    return {};
  }

  std::uint64_t completed = 0;
  std::uint64_t total = 0;

 private:
  const std::atomic<bool>& cancel_;
  const exporting::ProgressSink& sink_;
  std::string buffer_;
  std::chrono::steady_clock::time_point timer_{};
};

Result<void> write_document(const fs::path& file, std::string_view text) {
  auto out = exporting::open_file(file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!out) return std::unexpected(out.error());
  if (auto written = exporting::write_all(*out, text.data(), text.size()); !written) return written;
  return exporting::sync_file(*out);
}

// Syncs each folder from the file's own folder up to and including `top`, innermost first; a folder
// synced already for an earlier file is not synced again (every file was created before the first).
Result<void> sync_folders_up(const fs::path& top, const fs::path& file, std::set<fs::path>& synced) {
  for (auto folder = file.parent_path();; folder = folder.parent_path()) {
    if (synced.insert(folder).second) {
      if (auto done = store::sync_directory(folder); !done) return done;
    }
    if (folder == top || folder == folder.parent_path()) return {};
  }
}

}  // namespace

std::expected<fs::path, std::string> write_folder(const fs::path& chosen, const fs::path& project_folder,
                                                  const store::Record& record, const std::atomic<bool>& cancel,
                                                  const exporting::ProgressSink& sink, const fs::path& library_root) {
  const nlohmann::json& document = *record.graph;
  if (auto valid = validation::validate(document); !valid) return fail(valid.error());
  Writer writer(cancel, sink);
  if (auto stop = writer.cancelled(); !stop) return fail(stop.error());

  auto parent = canonical_folder(chosen);
  if (!parent) return fail(parent.error());
  exporting::UnfinishedNote note(library_root);  // goes after the folder
  auto created = create_backup_folder(*parent, cleaned_title(document), note);
  if (!created) return fail(created.error());
  PendingFolder pending;
  pending.own(*created);
  const fs::path& folder = *created;
  const fs::path assets = folder / "assets";
  if (::mkdir(assets.c_str(), 0777) != 0) return fail(exporting::in_folder(store::system_error_text(errno), folder));
  // What is read back is reached from this open folder, never through a link.
  auto opened_folder = store::open_folder(folder);
  if (!opened_folder) return fail(opened_folder.error());

  auto text = store::internal::compact_text(document, 0);
  if (!text) return fail(text.error());
  writer.total = text->size();

  exporting::StoredFiles stored_files(project_folder);
  auto plan = exporting::plan_copies(stored_files, record);
  if (!plan) return fail(plan.error());
  for (const auto& planned : *plan) {
    if (planned.size > std::numeric_limits<std::uint64_t>::max() - writer.total) return fail("Backup is too large.");
    writer.total += planned.size;
  }

  writer.start_timer();
  writer.report(exporting::preparing_backup);

  std::vector<Copied> copies;
  copies.reserve(plan->size());
  for (const auto& planned : *plan) {
    auto copied = writer.copy(stored_files, planned, folder);
    if (!copied) return fail(copied.error());
    copies.push_back(std::move(*copied));
  }

  const fs::path pending_document = folder / ".graph.pending";
  if (auto written = write_document(pending_document, *text); !written) {
    return fail(exporting::in_folder(written.error(), folder));
  }
  writer.completed += text->size();

  std::set<fs::path> synced;
  for (const auto& copied : copies) {
    writer.report(copied.path, true);
    if (auto verified = writer.verify(*opened_folder, folder, copied); !verified) return fail(verified.error());
    if (auto done = sync_folders_up(folder, folder / copied.path, synced); !done) {
      return fail(exporting::in_folder(done.error(), folder));
    }
  }

  auto pending_file = store::open_contained(*opened_folder, folder, ".graph.pending");
  if (!pending_file) return fail(pending_file.error());
  auto read_back = store::read_json_limited(*pending_file, document_limit);
  if (!read_back) return fail(read_back.error());
  if (*read_back != document) return fail("Backup graph verification failed.");

  if (auto stop = writer.cancelled(); !stop) return fail(stop.error());
  writer.report(exporting::finishing_backup, false, true);
  if (auto stop = writer.cancelled(); !stop) return fail(stop.error());

  if (::rename(pending_document.c_str(), (folder / "graph.json").c_str()) != 0) {
    return fail(exporting::in_folder(store::system_error_text(errno), folder));
  }
  for (const auto& synced_folder : {assets, folder, *parent}) {
    if (auto done = store::sync_directory(synced_folder); !done) {
      return fail(exporting::in_folder(done.error(), synced_folder));
    }
  }
  return pending.keep();
}

}  // namespace backup
