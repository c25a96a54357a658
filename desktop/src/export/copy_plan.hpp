#pragma once
// The copy plan both exports start from: for each attachment of a saved revision, in document
// order, its `path`, the stored file it names and the file's size as read now. A later copy that
// finds another size knows the file changed meanwhile.
// Stored files are only ever read through StoredFiles: each is opened once for what is done with it
// (its size read at planning, its bytes copied later), from the project folder down without
// following a link, without waiting on anything that is not a regular file, and then read from that
// descriptor. A file exchanged for a link or a FIFO after a look by name can then neither bring a
// file from elsewhere into an export nor hold it up.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/file_io.hpp"
#include "store/open_file.hpp"
#include "store/record.hpp"

namespace exporting {

inline constexpr const char* missing_attachment_message = "Missing committed attachment.";

// The stored files of one project folder. The folder is opened when a file is first asked for, and
// every file is then resolved from that one open folder.
class StoredFiles {
 public:
  explicit StoredFiles(std::filesystem::path project_folder) : folder_(std::move(project_folder)) {}

  // The stored file at `stored` (a stored object path, relative to the project folder), open for
  // reading. Failures are those of store::contained_file, or the system's error text.
  Result<store::OpenFile> open(const std::string& stored);
  // The stored file of an id in the record's file map ("Missing committed attachment." without one).
  Result<store::OpenFile> open(const store::Record& record, const std::string& id);

 private:
  std::filesystem::path folder_;
  std::optional<std::filesystem::path> resolved_;  // the folder's canonical path, once it is open
  store::Descriptor descriptor_;
};

struct PlannedFile {
  std::string path;    // the attachment's `path`, empty when it is not a string
  std::string stored;  // the stored object path, relative to the project folder
  std::uint64_t size = 0;  // read at planning
};

Result<std::vector<PlannedFile>> plan_copies(StoredFiles& stored_files, const store::Record& record);

}  // namespace exporting
