#include "export/copy_plan.hpp"

#include "store/files.hpp"
#include "store/internal.hpp"

namespace exporting {

Result<std::filesystem::path> stored_file(const std::filesystem::path& project_folder, const store::Record& record,
                                          const std::string& id) {
  auto found = record.files.find(id);
  if (found == record.files.end()) return std::unexpected(std::string(missing_attachment_message));
  return store::contained_file(project_folder, found->second);
}

Result<std::vector<PlannedFile>> plan_copies(const std::filesystem::path& project_folder,
                                             const store::Record& record) {
  std::vector<PlannedFile> plan;
  const auto& attachments = store::internal::array_member(*record.graph, "attachments");
  plan.reserve(attachments.size());
  for (const auto& attachment : attachments) {
    auto stored = stored_file(project_folder, record, store::internal::string_member(attachment, "id"));
    if (!stored) return std::unexpected(stored.error());
    auto size = size_of(*stored);
    if (!size) return std::unexpected(size.error());
    plan.push_back({store::internal::string_member(attachment, "path"), std::move(*stored), *size});
  }
  return plan;
}

}  // namespace exporting
