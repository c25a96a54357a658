#pragma once
// The command bodies. Each reads its arguments first (a refusal ends it before anything is touched),
// does its library work through `work` or blocking jobs of its own, and returns the JSON reply or the
// message. They run on the blocking pool, never on the main thread. The arguments are the body's
// own: what it keeps of them (a saved graph) it moves out instead of copying.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "app/native_state.hpp"

namespace app::commands {

struct Context {
  const NativeState& state;
  BlockingPool& pool;
  DialogService& dialogs;
  EventSink& events;
  // Shared ownership of `dialogs`, for a message box left open after the command has replied.
  std::shared_ptr<DialogService> dialogs_owner = nullptr;
};

CommandResult list_projects(const Context& context, nlohmann::json& args);
CommandResult open_project(const Context& context, nlohmann::json& args);
CommandResult restore_project(const Context& context, nlohmann::json& args);
CommandResult save_project(const Context& context, nlohmann::json& args);
CommandResult delete_project(const Context& context, nlohmann::json& args);
CommandResult pick_attachments(const Context& context, nlohmann::json& args);
CommandResult read_transcript(const Context& context, nlohmann::json& args);
CommandResult export_editable(const Context& context, nlohmann::json& args);
CommandResult export_presentation(const Context& context, nlohmann::json& args);
CommandResult import_project(const Context& context, nlohmann::json& args);

// Runs on the calling (main) thread.
CommandResult cancel_export(const NativeState& state, nlohmann::json& args);

// The recovery question's texts.
inline constexpr const char* recovery_title = "Recover saved graph";
inline constexpr const char* recovery_accept = "Recover previous version";
inline constexpr const char* recovery_cancel = "Cancel";
std::string recovery_message(const std::string& title);

}  // namespace app::commands
