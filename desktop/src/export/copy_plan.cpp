/*
 * Finds a revision's stored files and measures them for a later copy. plan_copies looks up each
 * attachment's id in the record's file map, and both open overloads end at one project folder
 * descriptor, which the first successful call opens and later calls reuse.
 */
#include "export/copy_plan.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "store/internal.hpp"

namespace exporting {

Result<store::OpenFile> StoredFiles::open(const std::string& stored) {
  if (!descriptor_) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder_.c_str(), nullptr), &std::free);
    if (!real) return os_failure(errno);
    auto opened = store::open_folder(real.get());
    if (!opened) return std::unexpected(opened.error());
    // The members are set only after both steps have succeeded, so a failed first call leaves
    // descriptor_ empty and the next call tries again.
    resolved_ = std::filesystem::path(real.get());
    descriptor_ = std::move(*opened);
  }
  return store::open_contained(descriptor_, *resolved_, stored);
}

Result<store::OpenFile> StoredFiles::open(const store::Record& record, const std::string& id) {
  auto found = record.files.find(id);
  if (found == record.files.end()) return std::unexpected(std::string(missing_attachment_message));
  return open(found->second);
}

Result<std::vector<PlannedFile>> plan_copies(StoredFiles& stored_files, const store::Record& record) {
  std::vector<PlannedFile> plan;
  const auto& attachments = store::internal::array_member(*record.graph, "attachments");
  plan.reserve(attachments.size());
  for (const auto& attachment : attachments) {
    const auto id = store::internal::string_member(attachment, "id");
    // Opened only to learn its size from the open file; the copy opens it again the same way.
    auto opened = stored_files.open(record, id);
    if (!opened) return std::unexpected(opened.error());
    // at() finds the id here, because the open above has already failed for one the map lacks.
    plan.push_back({store::internal::string_member(attachment, "path"), record.files.at(id), opened->size});
  }
  return plan;
}

}  // namespace exporting
