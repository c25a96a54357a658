#pragma once
// The command layer: the table of the page's eleven native commands, each read from its JSON
// arguments and run off the main thread, replying with one JSON value or one message. It is core
// code behind two small services (dialogs, events), so the GTK shell and the test host plug the very
// same commands into their own front doors.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/blocking_pool.hpp"
#include "app/services.hpp"
#include "json_output/json_output.hpp"

namespace app {

struct NativeState;

// Replies keep the key order their records give (an Opened is graph, revision, session, assets);
// an Opened comes as the text written for it, whose graph is the text the library saved.
using CommandResult = std::expected<json_output::Value, std::string>;
using Reply = std::function<void(CommandResult)>;

// Opens the project library at `root` (taking its lock) and makes the shared native state.
std::expected<std::shared_ptr<NativeState>, std::string> open_native_state(const std::filesystem::path& root);

class CommandLayer {
 public:
  CommandLayer(std::shared_ptr<NativeState> state, std::shared_ptr<DialogService> dialogs,
               std::shared_ptr<EventSink> events, std::shared_ptr<BlockingPool> pool);

  // Called on the main thread. False when `name` is not a command of the table; otherwise `reply` is
  // called exactly once: at once for `cancel_export`, later and from a pool thread for the others.
  // The command takes the arguments over: a save moves the graph out of them.
  bool dispatch(std::string_view name, nlohmann::json args, Reply reply);

  const std::shared_ptr<NativeState>& state() const { return state_; }
  BlockingPool& pool() const { return *pool_; }

 private:
  std::shared_ptr<NativeState> state_;
  std::shared_ptr<DialogService> dialogs_;
  std::shared_ptr<EventSink> events_;
  std::shared_ptr<BlockingPool> pool_;
};

}  // namespace app
