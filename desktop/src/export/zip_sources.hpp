#pragma once
// The two libzip data sources of the presentation export. libzip writes every entry's data only
// when the archive is closed, pulling it from the entries' sources; so the copy of an attachment,
// with its cancel tests, its size check and its progress reports, happens inside its source:
// - ArchiveFile: the archive itself, written straight into the export's own temporary file (created
//   new, owner-only), so libzip makes no file of its own;
// - AttachmentSource: one stored attachment, opened below the project folder (StoredFiles) when its
//   entry starts and read from that descriptor in chunks of up to 256 KiB through the export's one
//   buffer, a report after each chunk has been written into the entry.
// A source that fails keeps the system's message in the shared Copy record (the archive's with the
// folder it is written into); libzip's own error then only says that a source failed.
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "export/copy_plan.hpp"
#include "export/file_io.hpp"
#include "export/progress.hpp"

namespace exporting {

// What the attachment sources of one export share.
struct Copy {
  Copy(const std::atomic<bool>& cancel_flag, const ProgressSink& progress_sink) : cancel(cancel_flag), sink(progress_sink) {}

  const std::atomic<bool>& cancel;
  const ProgressSink& sink;
  std::string buffer = std::string(chunk_size, '\0');
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
  std::optional<std::string> failure;  // the first message of a failed source

  void fail(std::string message) {
    if (!failure) failure = std::move(message);
  }
  void report(std::string file, bool finishing = false, bool committing = false) {
    if (sink) sink(Progress{completed, total, std::move(file), finishing, committing});
  }
};

class ArchiveFile {
 public:
  ArchiveFile(const File& file, std::filesystem::path folder, Copy& copy)
      : file_(file), folder_(std::move(folder)), copy_(copy) {
    zip_error_init(&error_);
  }
  ~ArchiveFile() { zip_error_fini(&error_); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // A new source for zip_open_from_source, or nothing with libzip's error in `error`.
  zip_source_t* source(zip_error_t* error);

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t failed(int system_error);

  const File& file_;
  std::filesystem::path folder_;
  Copy& copy_;
  zip_error_t error_;
  zip_uint64_t read_at_ = 0;
};

class AttachmentSource {
 public:
  AttachmentSource(const PlannedFile& planned, std::string entry, StoredFiles& stored_files, Copy& copy)
      : planned_(planned), entry_(std::move(entry)), stored_files_(stored_files), copy_(copy) {
    zip_error_init(&error_);
  }
  ~AttachmentSource() { zip_error_fini(&error_); }
  AttachmentSource(const AttachmentSource&) = delete;
  AttachmentSource& operator=(const AttachmentSource&) = delete;

  const std::string& entry() const { return entry_; }
  bool large() const { return planned_.size >= 0xFFFFFFFFull; }
  zip_source_t* source(zip_t* archive);

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t read(void* data, zip_uint64_t length);
  zip_int64_t failed(std::string message);

  const PlannedFile& planned_;
  std::string entry_;
  StoredFiles& stored_files_;
  Copy& copy_;
  zip_error_t error_;
  File file_;
  std::uint64_t copied_ = 0;
  std::size_t served_ = 0;    // of the chunk in the buffer, handed to libzip so far
  std::size_t buffered_ = 0;  // bytes of the current chunk
};

}  // namespace exporting
