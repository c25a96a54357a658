#pragma once
// The transcripts a presentation carries: for each attachment that names a `transcriptId`, in
// document order, the transcript document read from its stored file, each read once however many
// recordings share it, the whole limited to 16 MiB of compact JSON.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "export/file_io.hpp"
#include "store/record.hpp"

namespace exporting {

inline constexpr std::uint64_t transcript_limit = 16ull * 1024 * 1024;
inline constexpr const char* transcripts_too_large = "Transcript playback data exceeds the 16 MiB limit.";

// An object from transcript attachment id to its parsed document.
Result<nlohmann::json> collect_transcripts(const std::filesystem::path& project_folder, const store::Record& record);

}  // namespace exporting
