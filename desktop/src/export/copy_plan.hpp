#pragma once
// The copy plan both exports start from: for each attachment of a saved revision, in document
// order, its `path`, the stored file it names (resolved safely inside the project folder) and the
// file's size as read now. A later copy that finds another size knows the file changed meanwhile.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/file_io.hpp"
#include "store/record.hpp"

namespace exporting {

inline constexpr const char* missing_attachment_message = "Missing committed attachment.";

struct PlannedFile {
  std::string path;              // the attachment's `path`, empty when it is not a string
  std::filesystem::path stored;  // the canonical stored file
  std::uint64_t size = 0;        // read at planning
};

Result<std::vector<PlannedFile>> plan_copies(const std::filesystem::path& project_folder,
                                             const store::Record& record);

// The stored file of an id in the record's file map, resolved inside the project folder.
Result<std::filesystem::path> stored_file(const std::filesystem::path& project_folder, const store::Record& record,
                                          const std::string& id);

}  // namespace exporting
