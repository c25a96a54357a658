/*
 * Opens the shared native state and routes the page's command names to their bodies. A name found
 * in the table becomes one pool task that runs the body and passes its result, or the text of a
 * caught exception, to the reply. The bodies reach the library, pool, dialogs and events through a
 * Context built inside that task.
 */
#include "app/commands.hpp"

#include <array>
#include <utility>

#include "app/job.hpp"
#include "app/library_commands.hpp"
#include "app/native_state.hpp"
#include "export/unfinished.hpp"

namespace app {
namespace {

using Body = CommandResult (*)(const commands::Context&, nlohmann::json&);

struct Entry {
  std::string_view name;
  Body body;
};

// The ten commands that run off the main thread; cancel_export is answered on the spot.
constexpr std::array<Entry, 10> table{{
    {"list_projects", commands::list_projects},
    {"open_project", commands::open_project},
    {"restore_project", commands::restore_project},
    {"save_project", commands::save_project},
    {"delete_project", commands::delete_project},
    {"pick_attachments", commands::pick_attachments},
    {"read_transcript", commands::read_transcript},
    {"export_editable", commands::export_editable},
    {"export_presentation", commands::export_presentation},
    {"import_project", commands::import_project},
}};

}  // namespace

// A library that cannot be opened returns before the clean-up, so leftovers are removed only by
// the process that holds the library.
std::expected<std::shared_ptr<NativeState>, std::string> open_native_state(const std::filesystem::path& root) {
  auto library = store::Store::open_library(root);
  if (!library) return std::unexpected(library.error());
  // With the library's lock held: what an export killed in an earlier run left in the user's folder.
  exporting::remove_unfinished_export(root);
  return std::make_shared<NativeState>(NativeState{
      std::make_shared<Guarded<store::Store>>(std::move(*library)), std::make_shared<ExportSlot>()});
}

CommandLayer::CommandLayer(std::shared_ptr<NativeState> state, std::shared_ptr<DialogService> dialogs,
                           std::shared_ptr<EventSink> events, std::shared_ptr<BlockingPool> pool)
    : state_(std::move(state)), dialogs_(std::move(dialogs)), events_(std::move(events)), pool_(std::move(pool)) {}

bool CommandLayer::dispatch(std::string_view name, nlohmann::json args, Reply reply) {
  // Answered on the calling thread, without a pool task, so the cancel does not queue behind the
  // export it is meant to stop.
  if (name == "cancel_export") {
    reply(commands::cancel_export(*state_, args));
    return true;
  }
  for (const auto& entry : table) {
    if (entry.name != name) continue;
    const auto task = next_task_number();
    // The task holds its own shared pointers, so the services last until the body has finished. It
    // is mutable because the body takes the arguments by non-const reference. Moving args and
    // reply inside the loop is sound because the matching entry returns at once.
    pool_->submit([state = state_, dialogs = dialogs_, events = events_, pool = pool_, body = entry.body, args = std::move(args),
                   reply = std::move(reply), task]() mutable {
      CommandResult result;
      try {
        result = body(commands::Context{*state, *pool, *dialogs, *events, dialogs}, args);
      } catch (...) {
        // Turns an exception into an error reply, so the page still gets its one answer.
        result = std::unexpected(task_failure_description(task, std::current_exception()));
      }
      reply(std::move(result));
    });
    return true;
  }
  return false;
}

}  // namespace app
