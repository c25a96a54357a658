/*
 * Lists, opens, restores, saves and deletes the graphs of the library. Commands that need
 * arguments unpack them first, and the library step then runs on the blocking pool under the store
 * lock through work. Opening is the exception: it uses a job of its own, because it may have to
 * give up the lock in the middle to ask the user about a recovery. Opening by id and restoring at
 * startup differ only in where the id comes from. A null reply means that there is no graph to
 * show, not that something failed.
 */
#include "app/library_commands.hpp"

#include "app/arguments.hpp"
#include "app/work.hpp"

namespace app::commands {
namespace {

// Opens a graph for `open_project` and `restore_project`: when its latest revision cannot be read
// but the previous one can, asks the user whether to recover, with the store lock released while the
// question is on screen.
std::expected<std::optional<store::Opened>, std::string> open_native(const Context& context, const std::string& id) {
  using Answer = std::expected<std::optional<store::Opened>, std::string>;
  // Must not be called with the store lock held: the job takes that lock on another thread while
  // the caller waits for the job, so neither could go on.
  return run_blocking(context.pool, [&context, id, store = context.state.store]() -> Answer {
    store::Record candidate;
    {
      auto locked = store->lock();
      if (!locked) return std::unexpected(locked.error());
      auto opened = (*locked)->open(id);
      if (opened) return std::optional(std::move(*opened));
      auto found = (*locked)->recovery_candidate(id);
      // Without a candidate there is nothing to ask, so the message joins both reasons: why the
      // graph did not open and why no earlier version can replace it.
      if (!found) return std::unexpected(opened.error() + " " + found.error());
      // Moved to a variable outside the block, because the question and the recovery need it after
      // this lock is gone.
      candidate = std::move(*found);
    }
    const auto& document = *candidate.graph;
    // Each level is tested before it is read, so a document of an unexpected shape gives an empty
    // title instead of an exception. With {"graph": {"title": "Plan"}} the title is Plan; with a
    // title of 5 it is empty.
    const auto& header = document.is_object() ? document.value("graph", nlohmann::json()) : nlohmann::json();
    const std::string title = header.is_object() && header.contains("title") && header["title"].is_string()
                                  ? header["title"].get<std::string>()
                                  : std::string();
    const auto answer = context.dialogs.message(
        {recovery_title, recovery_message(title), {recovery_accept, recovery_cancel}});
    if (answer != recovery_accept) return std::optional<store::Opened>();
    auto locked = store->lock();
    if (!locked) return std::unexpected(locked.error());
    // The store was unlocked while the question was open, so recover receives the very candidate
    // the user was asked about together with the id.
    auto recovered = (*locked)->recover(id, candidate);
    if (!recovered) return std::unexpected(recovered.error());
    return std::optional(std::move(*recovered));
  });
}

CommandResult opened_or_null(std::expected<std::optional<store::Opened>, std::string> answer) {
  if (!answer) return std::unexpected(answer.error());
  // The order matters: the error is ruled out first, and only then can the optional inside be
  // tested and read.
  if (!*answer) return nlohmann::ordered_json(nullptr);
  return json_output::Value::text((*answer)->json_text());
}

}  // namespace

std::string recovery_message(const std::string& title) {
  return "The latest saved version of \u2018" + title +
         "\u2019 cannot be opened. Recover the previous saved version?\n\n"
         "Changes after that version may be missing. The pre-recovery files will be retained. "
         "Cancel leaves this project unchanged; other saved graphs remain available.";
}

CommandResult list_projects(const Context& context, nlohmann::json&) {
  auto entries = work(context.state, context.pool, [](store::Store& library) { return library.list(); });
  if (!entries) return std::unexpected(entries.error());
  return nlohmann::ordered_json(*entries);
}

CommandResult delete_project(const Context& context, nlohmann::json& args) {
  const Arguments arguments("delete_project", args);
  auto id = arguments.string("id");
  if (!id) return std::unexpected(id.error());
  auto deleted = work(context.state, context.pool,
                      [id = *id](store::Store& library) { return library.delete_project(id); });
  if (!deleted) return std::unexpected(deleted.error());
  return nlohmann::ordered_json(nullptr);
}

CommandResult save_project(const Context& context, nlohmann::json& args) {
  Arguments arguments("save_project", args);
  auto graph = arguments.take("graph");
  if (!graph) return std::unexpected(graph.error());
  auto session = arguments.optional_string("session");
  if (!session) return std::unexpected(session.error());
  auto revision = arguments.optional_unsigned64("revision");
  if (!revision) return std::unexpected(revision.error());
  auto references = arguments.string_map("references");
  if (!references) return std::unexpected(references.error());
  // The step moves the graph out through its reference, so graph must not be read after this call.
  // The references themselves hold because work waits for the step.
  auto opened = work(context.state, context.pool,
                     [&](store::Store& library) { return library.save(std::move(*graph), *session, *revision, *references); });
  if (!opened) return std::unexpected(opened.error());
  auto answer = json_output::Value::text(opened->json_text());
  // The revision the save replaced is let go on the pool, beside the answer instead of before it:
  // freeing a large document's tree costs about as much as validating it, and nobody waits for it.
  if (opened->replaced) context.pool.submit([document = std::move(opened->replaced)]() mutable { document.reset(); });
  return answer;
}

CommandResult open_project(const Context& context, nlohmann::json& args) {
  const Arguments arguments("open_project", args);
  auto id = arguments.string("id");
  if (!id) return std::unexpected(id.error());
  return opened_or_null(open_native(context, *id));
}

CommandResult restore_project(const Context& context, nlohmann::json&) {
  auto id = work(context.state, context.pool, [](store::Store& library) { return library.startup_id(); });
  if (!id) return std::unexpected(id.error());
  // With no startup id there is nothing to restore, which is a normal answer and not an error.
  if (!*id) return nlohmann::ordered_json(nullptr);
  return opened_or_null(open_native(context, **id));
}

}  // namespace app::commands
