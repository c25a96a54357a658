/*
 * Shares one cancel flag between the slot and the export that claimed it, so a cancel request can
 * reach the running export and a released slot can be claimed again.
 */
#include "app/export_slot.hpp"

namespace app {

std::expected<CancelFlag, std::string> ExportSlot::claim(const std::string& job) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(slot.error());
  if (slot.value()->has_value()) return std::unexpected(std::string("Another export is already running."));
  **slot = RunningExport{job, flag};
  return flag;
}

std::expected<void, std::string> ExportSlot::release() {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(slot.error());
  slot.value()->reset();
  return {};
}

std::expected<void, std::string> ExportSlot::cancel(const std::string& job) {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(slot.error());
  // An id that does not match the held job is ignored without an error, so a late cancel cannot
  // stop another job's export.
  if (slot.value()->has_value() && (*slot)->value().job == job) (*slot)->value().cancel->store(true);
  return {};
}

}  // namespace app
