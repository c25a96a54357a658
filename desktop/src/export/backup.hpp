#pragma once
// The editable backup writer: the saved revision of a graph, with every attachment file, written as
// a new portable graph folder (graph.json plus assets/) inside a folder the user chose. The folder
// has its final name from the start but holds no graph.json until every copied file and the
// document have been read back and verified; any failure or cancellation removes it whole. Until
// then it is noted in the library at `library_root` (see UnfinishedNote), so that a run killed in
// the middle has it removed at the next start.
#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

#include "export/progress.hpp"
#include "store/record.hpp"

namespace backup {

// Writes the backup folder inside `chosen` (symbolic links resolved) from the revision `record` of
// the project in `project_folder`; answers the created folder's path or one message.
std::expected<std::filesystem::path, std::string> write_folder(const std::filesystem::path& chosen,
                                                               const std::filesystem::path& project_folder,
                                                               const store::Record& record,
                                                               const std::atomic<bool>& cancel,
                                                               const exporting::ProgressSink& sink,
                                                               const std::filesystem::path& library_root);

}  // namespace backup
