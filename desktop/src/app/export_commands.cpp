// The export command entries: `export_editable` (the editable backup folder) and
// `export_presentation` (the presentation ZIP). Each reads its arguments, claims the export slot
// (one export at a time), runs its job on the blocking pool with the slot's cancel flag, and
// empties the slot when the job has ended by any path, before it replies. The jobs take a snapshot
// of the open session under the store lock, ask where to write, and hand the writing to the export
// module, whose progress reports become the page's events.
#include <atomic>
#include <optional>
#include <string>

#include "app/arguments.hpp"
#include "app/library_commands.hpp"
#include "app/local_path.hpp"
#include "app/work.hpp"
#include "embedded/viewer_template.hpp"
#include "export/backup.hpp"
#include "export/presentation_zip.hpp"
#include "export/transcripts.hpp"
#include "export/viewer_html.hpp"
#include "store/utf8.hpp"

namespace app::commands {
namespace {

inline constexpr const char* backup_event = "editable-backup-progress";
inline constexpr const char* presentation_event = "presentation-export-progress";

// Claims the export slot, runs the export job, and empties the slot whatever happened; the reply
// is sent only after the slot is empty, so the page may start the next export at once.
template <class Job>
CommandResult run_export(const Context& context, const std::string& job_id, Job job) {
  auto cancel = context.state.exports->claim(job_id);
  if (!cancel) return std::unexpected(cancel.error());
  CommandResult result = run_blocking(context.pool, [&job, flag = *cancel]() { return job(*flag); });
  auto released = context.state.exports->release();
  if (!released) return std::unexpected(released.error());
  return result;
}

// One event at once; one that cannot be delivered is dropped and the export goes on.
void deliver(EventSink& events, const char* event, const nlohmann::json& payload) noexcept {
  try {
    events.emit(event, payload);
  } catch (...) {
  }
}

nlohmann::json progress_value(const exporting::Progress& progress) { return nlohmann::json(progress.to_json()); }

// The open session's record and folder, taken under the store lock, which is released at once;
// also the library's root, where the export notes what it is writing until it is done.
template <class Take>
std::expected<store::Snapshot, std::string> snapshot_of(const Context& context, std::filesystem::path& library_root,
                                                        Take take) {
  auto locked = context.state.store->lock();
  if (!locked) return std::unexpected(locked.error());
  library_root = (**locked).root();
  return take(**locked);
}

CommandResult export_editable_job(const Context& context, const std::string& session, std::uint64_t revision,
                                  const std::string& job, const std::atomic<bool>& cancel) {
  std::filesystem::path library_root;
  auto snapshot =
      snapshot_of(context, library_root, [&](store::Store& library) { return library.snapshot(session, revision); });
  if (!snapshot) return std::unexpected(snapshot.error());
  auto chosen = context.dialogs.pick_folder("Choose where to create the editable backup folder");
  if (!chosen) return nlohmann::ordered_json(nullptr);
  auto folder = local_path(*chosen);
  if (!folder) return std::unexpected(folder.error());
  const exporting::ProgressSink sink = [&context, &job](const exporting::Progress& progress) {
    deliver(context.events, backup_event, {{"job", job}, {"progress", progress_value(progress)}});
  };
  auto written = backup::write_folder(*folder, snapshot->folder, snapshot->record, cancel, sink, library_root);
  if (!written) return std::unexpected(written.error());
  return nlohmann::ordered_json(store::utf8_lossy(written->native()));
}

CommandResult export_presentation_job(const Context& context, const std::string& session, std::uint64_t revision,
                                      const std::string& name, const std::atomic<bool>& cancel) {
  std::filesystem::path library_root;
  auto snapshot = snapshot_of(context, library_root,
                              [&](store::Store& library) { return library.presentation_snapshot(session, revision); });
  if (!snapshot) return std::unexpected(snapshot.error());
  auto transcripts = exporting::collect_transcripts(snapshot->folder, snapshot->record);
  if (!transcripts) return std::unexpected(transcripts.error());
  const std::string page = exporting::viewer_html(embedded::viewer_template(), *snapshot->record.graph, *transcripts);

  auto chosen = context.dialogs.save_file(SaveDialog{"Export presentation ZIP", name + ".zip", "Presentation ZIP", {"zip"}});
  if (!chosen) return nlohmann::ordered_json(false);
  auto destination = local_path(*chosen);
  if (!destination) return std::unexpected(destination.error());
  const exporting::ProgressSink sink = [&context](const exporting::Progress& progress) {
    deliver(context.events, presentation_event, progress_value(progress));
  };
  auto written = exporting::write_zip(*destination, snapshot->folder, snapshot->record, name, page, cancel, sink,
                                      library_root);
  if (!written) return std::unexpected(written.error());
  return nlohmann::ordered_json(true);
}

}  // namespace

CommandResult export_editable(const Context& context, nlohmann::json& args) {
  const Arguments arguments("export_editable", args);
  auto session = arguments.string("session");
  if (!session) return std::unexpected(session.error());
  auto revision = arguments.unsigned64("revision");
  if (!revision) return std::unexpected(revision.error());
  auto job = arguments.string("job");
  if (!job) return std::unexpected(job.error());
  // The job keeps its own copy of the job id: its progress events name it.
  return run_export(context, *job, [&context, &session, &revision, job = *job](const std::atomic<bool>& cancel) {
    return export_editable_job(context, *session, *revision, job, cancel);
  });
}

CommandResult export_presentation(const Context& context, nlohmann::json& args) {
  const Arguments arguments("export_presentation", args);
  auto session = arguments.string("session");
  if (!session) return std::unexpected(session.error());
  auto revision = arguments.unsigned64("revision");
  if (!revision) return std::unexpected(revision.error());
  auto name = arguments.string("name");
  if (!name) return std::unexpected(name.error());
  auto job = arguments.string("job");
  if (!job) return std::unexpected(job.error());
  return run_export(context, *job, [&context, &session, &revision, &name](const std::atomic<bool>& cancel) {
    return export_presentation_job(context, *session, *revision, *name, cancel);
  });
}

}  // namespace app::commands
