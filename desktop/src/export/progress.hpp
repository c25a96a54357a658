#pragma once
// What a running export tells the page, and how it is stopped: the `Progress` record that both
// writers report through a sink (one call, one event at once), the stage texts, and the cancel test
// that every cancel point of the two writers runs against the export's flag.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace exporting {

struct Progress {
  std::uint64_t completed = 0;  // bytes counted as done so far
  std::uint64_t total = 0;      // bytes the export counts in all, fixed once it has planned
  std::string file;             // the file being copied or checked, or a stage text
  bool finishing = false;       // written files are being read back and verified
  bool committing = false;      // the verified result is being put in place

  // All five keys, in field order.
  nlohmann::ordered_json to_json() const;
  bool operator==(const Progress&) const = default;
};

using ProgressSink = std::function<void(const Progress&)>;

inline constexpr const char* preparing_backup = "Preparing backup\u2026";
inline constexpr const char* finishing_backup = "Finishing verified backup\u2026";
inline constexpr const char* verifying_zip = "Verifying ZIP checksums\u2026";
inline constexpr const char* publishing_zip = "Publishing verified ZIP\u2026";

inline constexpr const char* cancelled_message = "Export cancelled.";

// Fails with "Export cancelled." once the flag is set; reads it without any lock.
std::expected<void, std::string> cancelled(const std::atomic<bool>& flag);

// Every export copies through one buffer of this size, allocated once per export.
inline constexpr std::size_t chunk_size = 256 * 1024;

}  // namespace exporting

namespace backup {
using exporting::cancelled;
}  // namespace backup
