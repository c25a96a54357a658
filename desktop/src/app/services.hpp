#pragma once
// The two front-door services the command layer talks to. The GTK shell implements them with native
// dialogs and web-view events; the test host with a queue of scripted answers and server-sent events.
// Dialog calls block: they are made from blocking jobs, never from the main thread, and the service
// shows the dialog on the main thread while the job waits for the answer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

struct MessageBox {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // the accepting button first
};

struct SaveDialog {
  std::string title;
  std::string file_name;  // proposed name
  std::string filter_name;
  std::vector<std::string> extensions;  // without the dot
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // The chosen entries (paths or file URLs); none when cancelled.
  virtual std::optional<std::vector<std::string>> pick_files(const std::string& title) = 0;
  virtual std::optional<std::string> pick_folder(const std::string& title) = 0;
  virtual std::optional<std::string> save_file(const SaveDialog& dialog) = 0;
  // The text of the chosen button; none when the box was dismissed.
  virtual std::optional<std::string> message(const MessageBox& box) = 0;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Safe from any thread; the page receives the payload as the event's JSON value.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace app
