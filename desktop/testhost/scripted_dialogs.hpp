#pragma once
// The dialog service of the test host: instead of showing anything, every dialog takes the next
// answer a test queued (POST /test/dialog) and is recorded for GET /test/dialogs. A dialog with
// nothing queued, or whose queued answer is of another kind, counts as cancelled; {"cancel": true}
// cancels any kind.
#include <deque>
#include <expected>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

namespace testhost {

class ScriptedDialogs : public app::DialogService {
 public:
  // Queues one answer: {"files": [paths]}, {"folder": path}, {"save": path}, {"button": text} or
  // {"cancel": true}. Anything else is refused with a message.
  std::expected<void, std::string> queue(const nlohmann::json& answer);
  // Every dialog shown so far, in order: {kind, title, message, buttons}.
  nlohmann::json shown() const;

  std::optional<std::vector<std::string>> pick_files(const std::string& title) override;
  std::optional<std::string> pick_folder(const std::string& title) override;
  std::optional<std::string> save_file(const app::SaveDialog& dialog) override;
  std::optional<std::string> message(const app::MessageBox& box) override;

 private:
  // Records the dialog and takes the answer for it: the queued value under `kind`, or none.
  std::optional<nlohmann::json> answer(const std::string& kind, const std::string& title, const std::string& message,
                                       const std::vector<std::string>& buttons);

  mutable std::mutex mutex_;
  std::deque<nlohmann::json> answers_;
  nlohmann::json shown_ = nlohmann::json::array();
};

}  // namespace testhost
