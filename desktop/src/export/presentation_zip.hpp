#pragma once
// The presentation ZIP writer: one archive holding the folder NAME/ with the filled viewer page
// NAME/NAME.html and every attachment under NAME/assets/, all entries stored uncompressed and dated
// 1980-01-01 00:00:00. It is written into a temporary file beside the destination, read back whole
// with every entry's CRC-32 checked, and only then renamed over the destination; any failure or
// cancellation removes the temporary file and leaves the destination as it was. The temporary
// file is noted in the library at `library_root` while it exists (see UnfinishedNote), so that a
// run killed in the middle has it removed at the next start.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "export/progress.hpp"
#include "store/record.hpp"

namespace exporting {

inline constexpr std::uint64_t page_limit = 64ull * 1024 * 1024;

// 1 to 240 UTF-8 bytes, no "/", ":", "\" or NUL, not ending in a blank or a dot (so neither "."
// nor ".."); anything else, control characters included, passes.
bool valid_presentation_name(std::string_view name);

std::expected<void, std::string> write_zip(const std::filesystem::path& destination,
                                           const std::filesystem::path& project_folder, const store::Record& record,
                                           const std::string& name, std::string_view page,
                                           const std::atomic<bool>& cancel, const ProgressSink& sink,
                                           const std::filesystem::path& library_root);

}  // namespace exporting
