// Attachment command entries and the export cancellation.
#include <vector>

#include "app/arguments.hpp"
#include "app/library_commands.hpp"
#include "app/local_path.hpp"
#include "app/work.hpp"

namespace app::commands {
namespace {

// 16777216 bytes, applied twice by read_transcript: to the asset's recorded size before the file
// is opened, and again while it is read.
constexpr std::uint64_t transcript_limit = 16ull * 1024 * 1024;

}  // namespace

CommandResult pick_attachments(const Context& context, nlohmann::json& args) {
  const Arguments arguments("pick_attachments", args);
  auto session = arguments.string("session");
  if (!session) return std::unexpected(session.error());
  auto chosen = run_blocking(context.pool, [&context]() -> std::expected<std::optional<std::vector<std::string>>, std::string> {
    return context.dialogs.pick_files("Attach files to this graph");
  });
  if (!chosen) return std::unexpected(chosen.error());
  // A cancelled dialog is an ordinary answer here: the caller gets an empty array, not an error.
  if (!*chosen) return nlohmann::ordered_json::array();
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : **chosen) {
    auto path = local_path(entry);
    // One entry that is not a local file refuses the whole selection. The store has not been
    // touched by then, so no part of the selection is ingested.
    if (!path) return std::unexpected(path.error());
    paths.push_back(std::move(*path));
  }
  // The references to session and paths stay valid because work waits for the step to finish
  // before it returns.
  auto assets = work(context.state, context.pool,
                     [&](store::Store& library) { return library.ingest(*session, paths); });
  if (!assets) return std::unexpected(assets.error());
  auto reply = nlohmann::ordered_json::array();
  for (const auto& asset : *assets) reply.push_back(asset.to_json());
  return reply;
}

CommandResult read_transcript(const Context& context, nlohmann::json& args) {
  const Arguments arguments("read_transcript", args);
  auto session = arguments.string("session");
  if (!session) return std::unexpected(session.error());
  auto token = arguments.string("token");
  if (!token) return std::unexpected(token.error());
  // The store lock is held from the lookup to the end of the read, so the file cannot change hands.
  auto text = work(context.state, context.pool, [&](store::Store& library) -> store::Result<std::string> {
    auto file = library.asset(*session, *token);
    if (!file) return std::unexpected(file.error());
    // Tests the recorded size and type first, so an attachment that cannot qualify is refused
    // without its file being opened.
    if (file->file.size > transcript_limit || file->file.mime != "application/json") {
      return std::unexpected(std::string("Select a JSON transcript smaller than 16 MiB."));
    }
    // Opened below the project folder segment by segment, as a regular file only: the stored file
    // is read from the one descriptor that was checked.
    auto opened = store::open_contained(library.session()->folder, file->file.path);
    if (!opened) return std::unexpected(opened.error());
    auto value = store::read_json_limited(*opened, transcript_limit);
    if (!value) return std::unexpected(value.error());
    return value->dump();
  });
  if (!text) return std::unexpected(text.error());
  // The document goes out as a single JSON string, not as a nested object, so the receiver has to
  // parse it once more.
  return nlohmann::ordered_json(*text);
}

CommandResult cancel_export(const NativeState& state, nlohmann::json& args) {
  const Arguments arguments("cancel_export", args);
  auto job = arguments.string("job");
  if (!job) return std::unexpected(job.error());
  // An id that is unknown or already finished also ends in the null reply, because the slot
  // reports only a lock failure. The reply therefore does not confirm that an export was stopped,
  // and a matching export ends only when it reads its flag.
  auto cancelled = state.exports->cancel(*job);
  if (!cancelled) return std::unexpected(cancelled.error());
  return nlohmann::ordered_json(nullptr);
}

}  // namespace app::commands
