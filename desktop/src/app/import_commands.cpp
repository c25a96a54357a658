// `import_project`: the folder dialog, then the import job on the blocking pool.
#include "app/import_commands.hpp"

#include "app/job.hpp"
#include "app/library_commands.hpp"
#include "app/local_path.hpp"
#include "import/discovery.hpp"
#include "import/graph_import.hpp"

namespace app {
namespace {

std::string conflict_message(const std::string& title, const std::string& notice) {
  return "\u2018" + title +
         "\u2019 has the same graph ID as a project already in this library. Import it as a separate copy?\n\n"
         "The existing project and the source folder will remain unchanged. The copy will have a new project ID." +
         notice;
}

}  // namespace

std::expected<std::optional<store::Opened>, std::string> import_project_job(Guarded<store::Store>& library,
                                                                            DialogService& dialogs,
                                                                            const ShowLater& show_later,
                                                                            const std::filesystem::path& picked) {
  using Answer = std::expected<std::optional<store::Opened>, std::string>;
  auto discovery = import_discovery::discover(picked);
  // A failed search and a discovery that yields no editable folder both end up as the error of
  // folder, so one message box below reports either.
  std::expected<std::filesystem::path, std::string> folder =
      discovery ? discovery->editable_folder() : std::unexpected(discovery.error());
  if (!folder) {
    dialogs.message({import_failed_title, folder.error(), {import_ok_button}});
    // A default-constructed Answer is a success that holds an empty optional, not an error.
    // import_project turns it into a null reply, so the page does not report the failure a second
    // time.
    return Answer();
  }
  // Dereferencing discovery is valid from here on: a failed search would have left folder without
  // a value and returned above.
  const auto presentation = discovery->presentation_notice();
  // The blank line belongs to the notice, so it can be appended to an error, the question or the
  // final message without a test; an empty notice adds nothing.
  const std::string notice = presentation ? "\n\n" + *presentation : std::string();

  std::optional<std::string> conflict;
  {
    // The lock lives only in this block. The question below waits for the user, and other commands
    // could not reach the store for that long if it were still held.
    auto locked = library.lock();
    if (!locked) return std::unexpected(locked.error());
    auto checked = graph_import::import_conflict(**locked, *folder, picked);
    if (!checked) return std::unexpected(checked.error() + notice);
    // A value is the title shown in the question; an empty optional means that no question is
    // needed.
    conflict = std::move(*checked);
  }

  if (conflict) {
    const auto answer = dialogs.message(
        {import_conflict_title, conflict_message(*conflict, notice), {import_copy_button, import_cancel_button}});
    // A box dismissed without a choice gives an empty optional, which also differs from the copy
    // button and so counts as a cancel.
    if (answer != import_copy_button) return Answer();
  }

  auto opened = [&]() -> store::Result<store::Opened> {
    auto locked = library.lock();
    if (!locked) return std::unexpected(locked.error());
    // A conflict that still has a value here also means that the user agreed to the copy, since
    // every other answer has returned above.
    auto imported = graph_import::import_as(**locked, *folder, conflict.has_value(), picked);
    if (!imported) return std::unexpected(imported.error() + notice);
    return imported;
  }();
  if (!opened) return std::unexpected(opened.error());

  // After a separate copy the question carried the notice already.
  if (!conflict && !notice.empty()) {
    show_later({import_notice_title,
                "Imported the editable graph from " + import_discovery::quoted_path(*folder) + "." + notice,
                {import_ok_button}});
  }
  return std::optional(std::move(*opened));
}

namespace commands {

CommandResult import_project(const Context& context, nlohmann::json&) {
  auto chosen = run_blocking(context.pool, [&context]() -> std::expected<std::optional<std::string>, std::string> {
    return context.dialogs.pick_folder("Import graph \u2014 select a graph folder or its parent");
  });
  if (!chosen) return std::unexpected(chosen.error());
  // Closing the folder dialog gives the same null reply as declining the separate copy later.
  if (!*chosen) return nlohmann::ordered_json(nullptr);
  auto folder = local_path(**chosen);
  if (!folder) return std::unexpected(folder.error());

  // The notice after an import is left on screen while the page already shows the graph; the task
  // that waits for it keeps the dialog service alive.
  const ShowLater show_later = [&pool = context.pool, &dialogs = context.dialogs,
                                owner = context.dialogs_owner](MessageBox box) {
    // The box is moved into the task because the caller goes on without waiting, and its own copy
    // may be gone when the dialog opens.
    pool.submit([&dialogs, owner, box = std::move(box)] { dialogs.message(box); });
  };
  auto opened = run_blocking(context.pool, [&context, &show_later, folder = std::move(*folder)] {
    return import_project_job(*context.state.store, context.dialogs, show_later, folder);
  });
  if (!opened) return std::unexpected(opened.error());
  if (!*opened) return nlohmann::ordered_json(nullptr);
  return json_output::Value::text((*opened)->json_text());
}

}  // namespace commands
}  // namespace app
