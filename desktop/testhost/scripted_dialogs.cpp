/*
 * Stands in for a user at the dialogs by matching each one to the oldest queued answer. queue()
 * checks an answer's form before storing it, and the four dialog overrides go through answer(),
 * which records the dialog and removes one entry under the same lock. One mutex guards both the
 * answers and the record.
 */
#include "scripted_dialogs.hpp"

namespace testhost {
namespace {

using nlohmann::json;

// The key of each answer form and the JSON type its value must have.
bool valid_answer(const json& answer) {
  if (!answer.is_object() || answer.size() != 1) return false;
  const std::string& key = answer.begin().key();
  const json& value = answer.begin().value();
  if (key == "files") {
    if (!value.is_array()) return false;
    for (const auto& path : value)
      if (!path.is_string()) return false;
    return true;
  }
  if (key == "folder" || key == "save" || key == "button") return value.is_string();
  // {"cancel": false} is refused, so a stored "cancel" means a cancellation.
  return key == "cancel" && value == true;
}

}  // namespace

std::expected<void, std::string> ScriptedDialogs::queue(const json& answer) {
  if (!valid_answer(answer))
    return std::unexpected(std::string(
        R"(A dialog answer is one of {"files": [paths]}, {"folder": path}, {"save": path}, {"button": text}, {"cancel": true}.)"));
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
  return {};
}

json ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<json> ScriptedDialogs::answer(const std::string& kind, const std::string& title, const std::string& message,
                                            const std::vector<std::string>& buttons) {
  std::lock_guard lock(mutex_);
  shown_.push_back({{"kind", kind}, {"title", title}, {"message", message}, {"buttons", buttons}});
  if (answers_.empty()) return std::nullopt;
  json next = std::move(answers_.front());
  answers_.pop_front();
  // A message box is recorded as "message" but answered under "button"; the other kinds use one
  // word for both.
  const std::string key = kind == "message" ? "button" : kind;
  // The entry is already off the queue here, so a mismatch uses it up: a folder dialog meeting
  // {"save": "/a"} is cancelled and the next dialog gets the following answer.
  if (!next.contains(key)) return std::nullopt;
  return next[key];
}

std::optional<std::vector<std::string>> ScriptedDialogs::pick_files(const std::string& title) {
  auto value = answer("files", title, "", {});
  if (!value) return std::nullopt;
  // The conversion cannot meet a wrong type, because queue() let in only arrays of strings under
  // "files".
  return value->get<std::vector<std::string>>();
}

std::optional<std::string> ScriptedDialogs::pick_folder(const std::string& title) {
  auto value = answer("folder", title, "", {});
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> ScriptedDialogs::save_file(const app::SaveDialog& dialog) {
  auto value = answer("save", dialog.title, "", {});
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> ScriptedDialogs::message(const app::MessageBox& box) {
  auto value = answer("message", box.title, box.message, box.buttons);
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace testhost
