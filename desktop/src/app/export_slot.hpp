#pragma once
// The export slot: at most one export (backup or presentation) runs at a time, and `cancel_export`
// reaches the running one through its job id. The slot's lock is held only for a test-and-set, a
// compare-and-set or the emptying; the cancel flag is read by the export without any lock.
#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/guarded.hpp"

namespace app {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct RunningExport {
  std::string job;
  CancelFlag cancel;
};

class ExportSlot {
 public:
  // Claims the slot for `job`; answers the new export's cancel flag, or the refusal.
  std::expected<CancelFlag, std::string> claim(const std::string& job);
  // Empties the slot whatever job it holds; refuses only when the lock is poisoned.
  std::expected<void, std::string> release();
  // Sets the cancel flag of the running export when its job id is `job`.
  std::expected<void, std::string> cancel(const std::string& job);

  Guarded<std::optional<RunningExport>>& guarded() { return slot_; }

 private:
  Guarded<std::optional<RunningExport>> slot_;
};

}  // namespace app
