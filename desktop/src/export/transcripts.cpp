/*
 * Walks the graph's attachments and gathers each distinct transcript they name into one object
 * keyed by id, stopping with an error at the first that cannot be opened, read or measured, or
 * that takes the total past the limit.
 */
#include "export/transcripts.hpp"

#include "export/copy_plan.hpp"
#include "store/files.hpp"
#include "store/internal.hpp"
#include "validation/compact_size.hpp"

namespace exporting {

Result<nlohmann::json> collect_transcripts(const std::filesystem::path& project_folder, const store::Record& record) {
  nlohmann::json transcripts = nlohmann::json::object();
  std::uint64_t measured = 0;
  StoredFiles stored_files(project_folder);
  for (const auto& attachment : store::internal::array_member(*record.graph, "attachments")) {
    if (!attachment.is_object()) continue;
    auto named = attachment.find("transcriptId");
    if (named == attachment.end() || !named->is_string()) continue;
    const auto& id = named->get_ref<const std::string&>();
    if (transcripts.contains(id)) continue;
    auto file = stored_files.open(record, id);
    if (!file) return std::unexpected(file.error());
    auto transcript = store::read_json_limited(*file, transcript_limit);
    if (!transcript) return std::unexpected(transcript.error());
    auto size = validation::compact_size(*transcript);
    if (!size) return std::unexpected(size.error());
    measured += *size;
    // Tested before the document is kept, so the collection stays bounded: with 10 MiB gathered, a
    // 7 MiB transcript fails here at 17 MiB.
    if (measured > transcript_limit) return std::unexpected(std::string(transcripts_too_large));
    transcripts[id] = std::move(*transcript);
  }
  // The running sum leaves out the ids, colons, commas and outer braces, so the finished object is
  // measured once more.
  auto size = validation::compact_size(transcripts);
  if (!size) return std::unexpected(size.error());
  if (*size > transcript_limit) return std::unexpected(std::string(transcripts_too_large));
  return transcripts;
}

}  // namespace exporting
