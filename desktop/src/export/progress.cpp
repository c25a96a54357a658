/*
 * Turns a progress record into JSON with its keys in insertion order, and a set cancel flag into
 * an error callers can return.
 */
#include "export/progress.hpp"

namespace exporting {

nlohmann::ordered_json Progress::to_json() const {
  nlohmann::ordered_json out;
  out["completed"] = completed;
  out["total"] = total;
  out["file"] = file;
  out["finishing"] = finishing;
  out["committing"] = committing;
  return out;
}

std::expected<void, std::string> cancelled(const std::atomic<bool>& flag) {
  if (flag.load()) return std::unexpected(std::string(cancelled_message));
  return {};
}

}  // namespace exporting
