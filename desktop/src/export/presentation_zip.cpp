#include "export/presentation_zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include "export/copy_plan.hpp"
#include "export/file_io.hpp"
#include "export/unfinished.hpp"
#include "export/zip64_records.hpp"
#include "export/zip_sources.hpp"
#include "store/files.hpp"
#include "store/internal.hpp"

namespace exporting {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

constexpr zip_uint32_t folder_mode = 040755;
constexpr zip_uint32_t file_mode = 0100644;
constexpr zip_uint16_t dos_date_1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t dos_time_midnight = 0;

// The temporary file beside the destination: removed unless it was moved into place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file.close();
    if (!path.empty()) ::unlink(path.c_str());
  }
  fs::path path;
  File file;
};

// Creates the temporary file under a fresh name, noted in the library before it exists, where the
// library can be written.
Result<void> create_temporary(const fs::path& folder, TemporaryFile& temporary, UnfinishedNote& note) {
  for (int attempt = 0;; ++attempt) {
    auto path = folder / store::internal::in_progress_name(store::internal::temporary_file_prefix);
    struct stat taken {};
    if (attempt < 100 && ::lstat(path.c_str(), &taken) == 0) continue;
    (void)note.record(Unfinished::presentation_zip, path);
    auto opened = open_file(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (opened) {
      temporary.path = std::move(path);
      temporary.file = std::move(*opened);
      return {};
    }
    const int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    return fail(store::system_error_text(error) + " at path " + store::internal::quoted(path));
  }
}

std::string zip_message(zip_error_t* error) { return zip_error_strerror(error); }

// The reader's message for a failed entry read; a CRC mismatch reads "Invalid checksum".
std::string read_message(zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_CRC) return "Invalid checksum";
  return zip_message(error);
}

// Gives an added entry its fixed date, its Unix permission bits and, for a file, the stored method.
Result<void> describe(zip_t* archive, zip_int64_t index, zip_uint32_t mode, bool file) {
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_file_set_dostime(archive, at, dos_time_midnight, dos_date_1980, 0) != 0 ||
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
      (file && zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) != 0)) {
    return fail(zip_message(zip_get_error(archive)));
  }
  return {};
}

// Names are given with libzip's encoding guess, which marks every UTF-8 name beyond ASCII as UTF-8;
// libzip would refuse a name with a control character if told it is UTF-8, and such names pass.
Result<void> add_folder(zip_t* archive, const std::string& name) {
  const auto index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) return fail(zip_message(zip_get_error(archive)));
  return describe(archive, index, folder_mode, false);
}

Result<void> add_file(zip_t* archive, const std::string& name, zip_source_t* source) {
  if (source == nullptr) return fail(zip_message(zip_get_error(archive)));
  const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return fail(zip_message(zip_get_error(archive)));
  }
  return describe(archive, index, file_mode, true);
}

// Writes the whole archive into the temporary file in `folder`; libzip copies the entries' data while
// closing. A failed write names the folder.
Result<void> write_archive(TemporaryFile& temporary, const fs::path& folder, const std::string& name,
                           std::string_view page, const std::vector<PlannedFile>& plan, StoredFiles& stored_files,
                           Copy& copy) {
  ArchiveFile target(temporary.file, folder, copy);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = target.source(&error);
  if (source == nullptr) {
    auto message = zip_message(&error);
    zip_error_fini(&error);
    return fail(message);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    auto message = zip_message(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    return fail(message);
  }
  zip_error_fini(&error);
  std::unique_ptr<zip_t, decltype(&zip_discard)> open(archive, &zip_discard);

  std::vector<std::unique_ptr<AttachmentSource>> attachments;
  attachments.reserve(plan.size());
  auto added = add_folder(archive, name + "/");
  if (added) added = add_folder(archive, name + "/assets/");
  if (added) added = add_file(archive, name + "/" + name + ".html", zip_source_buffer(archive, page.data(), page.size(), 0));
  for (const auto& planned : plan) {
    if (!added) break;
    attachments.push_back(std::make_unique<AttachmentSource>(planned, name + "/" + planned.path, stored_files, copy));
    auto& attachment = *attachments.back();
    added = add_file(archive, attachment.entry(), attachment.source(archive));
  }
  if (!added) return added;

  if (zip_close(archive) != 0) {
    if (copy.failure) return fail(*copy.failure);
    return fail(zip_message(zip_get_error(archive)));
  }
  open.release();
  std::vector<std::uint64_t> sizes{0, 0, page.size()};
  for (const auto& planned : plan) sizes.push_back(planned.size);
  if (auto mended = mend_zip64_records(temporary.file, sizes); !mended) return written_in(std::move(mended), folder);
  return written_in(sync_file(temporary.file), folder);
}

// Reads the finished archive back through a new handle: the entry count, then every entry to its
// end, where the reader checks the entry's CRC-32. The handle is a new descriptor of the file the
// export created, not its name opened again: whatever has taken that name meanwhile (a FIFO would
// hold the reading for ever) is never read.
Result<void> verify_archive(const File& file, std::uint64_t entries, Copy& copy) {
  File reading(::dup(file.get()));
  if (!reading) return os_failure(errno);
  int code = 0;
  zip_t* archive = zip_fdopen(reading.get(), ZIP_RDONLY, &code);  // takes the descriptor when it opens
  if (archive != nullptr) reading.release();
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    auto message = zip_message(&error);
    zip_error_fini(&error);
    return fail(message);
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> open(archive, &zip_discard);
  const auto count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != entries) return fail("Archive entry count mismatch.");
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!entry) return fail(zip_message(zip_get_error(archive)));
    while (true) {
      if (auto stop = cancelled(copy.cancel); !stop) return stop;
      const auto got = zip_fread(entry.get(), copy.buffer.data(), copy.buffer.size());
      if (got < 0) return fail(read_message(zip_file_get_error(entry.get())));
      if (got == 0) break;
    }
  }
  return {};
}

}  // namespace

bool valid_presentation_name(std::string_view name) {
  if (name.empty() || name.size() > 240) return false;
  if (name.find_first_of(std::string_view("/:\\\0", 4)) != std::string_view::npos) return false;
  // A name ending in a dot is refused, and with it "." and "..".
  return name.back() != ' ' && name.back() != '.';
}

std::expected<void, std::string> write_zip(const fs::path& destination, const fs::path& project_folder,
                                           const store::Record& record, const std::string& name, std::string_view page,
                                           const std::atomic<bool>& cancel, const ProgressSink& sink,
                                           const fs::path& library_root) {
  if (!valid_presentation_name(name)) return fail("Invalid presentation name.");
  if (page.size() > page_limit) return fail("Presentation metadata is too large.");
  if (auto stop = cancelled(cancel); !stop) return stop;

  const auto file_name = destination.filename();
  if (destination.empty() || file_name.empty() || file_name == "." || file_name == "..") {
    return fail("Missing output folder.");
  }
  const fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();

  UnfinishedNote note(library_root);  // goes after the temporary file
  TemporaryFile temporary;
  if (auto created = create_temporary(folder, temporary, note); !created) return created;

  StoredFiles stored_files(project_folder);
  auto plan = plan_copies(stored_files, record);
  if (!plan) return fail(plan.error());
  Copy copy(cancel, sink);
  copy.total = page.size();
  for (const auto& planned : *plan) {  // counted only for the reports: a sum past 64 bits stays at the top
    copy.total = planned.size > std::numeric_limits<std::uint64_t>::max() - copy.total ? std::numeric_limits<std::uint64_t>::max()
                                                                                      : copy.total + planned.size;
  }
  copy.completed = page.size();

  if (auto written = write_archive(temporary, folder, name, page, *plan, stored_files, copy); !written) return written;
  copy.report(verifying_zip, true);
  if (auto verified = verify_archive(temporary.file, plan->size() + 3, copy); !verified) return verified;
  if (auto stop = cancelled(cancel); !stop) return stop;
  copy.report(publishing_zip, false, true);

  temporary.file.close();
  if (::rename(temporary.path.c_str(), destination.c_str()) != 0) {
    return fail(in_folder("failed to persist temporary file: " + store::system_error_text(errno), folder));
  }
  temporary.path.clear();  // it is the user's file now
  return {};
}

}  // namespace exporting
