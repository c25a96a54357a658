// Opening a graph with a new session, saving revisions under that session, and the session's
// registry of stored files: lookups by token, files picked by the user, snapshots for exports.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <validation/validation.hpp>

#include "store/internal.hpp"
#include "store/mime.hpp"
#include "store/random.hpp"
#include "store/store.hpp"
#include "store/utf8.hpp"

namespace store {
namespace fs = std::filesystem;
using internal::fail;
using internal::string_member;

nlohmann::ordered_json Asset::to_json() const {
  nlohmann::ordered_json out;
  out["token"] = token;
  out["session"] = session;
  out["path"] = path;
  out["name"] = name;
  out["mime"] = mime;
  out["size"] = size;
  return out;
}

std::string Opened::json_text() const {
  // Everything but the graph is small: written as a value whose graph is null, then the graph's
  // text is put in the place of that null.
  nlohmann::ordered_json out;
  out["graph"] = nullptr;
  out["revision"] = revision;
  out["session"] = session;
  out["assets"] = nlohmann::ordered_json::array();
  for (const auto& asset : assets) out["assets"].push_back(asset.to_json());
  if (recovery) out["recovery"] = *recovery;
  const auto rest = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  constexpr std::string_view head = "{\"graph\":";
  constexpr std::string_view null_graph = "null";

  std::string graph_dump;
  if (!graph_text) graph_dump = graph->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string_view graph_view = graph_text ? std::string_view(*graph_text) : std::string_view(graph_dump);
  std::string text;
  text.reserve(rest.size() + graph_view.size());
  text += head;
  text += graph_view;
  text += std::string_view(rest).substr(head.size() + null_graph.size());
  return text;
}

Result<Opened> Store::open(std::string_view id) {
  const fs::path folder = directory(id);
  auto record = record_file(folder, "current.json");
  if (!record) return fail(record.error());
  if (graph_id(*record->graph) != id) return fail("Project identity mismatch.");

  // Written before the session exists: a failure below still leaves this graph as the one to
  // restore at the next start.
  nlohmann::json settings = {{"activeGraphId", std::string(id)}};
  if (auto written = atomic_json(root_ / "settings.json", settings); !written) return fail(written.error());

  Session session{random_uuid(), folder, {}, {}, {}, {}};
  std::vector<Asset> assets;
  for (const auto& attachment : internal::array_member(*record->graph, "attachments")) {
    auto stored = record->files.find(string_member(attachment, "id"));
    if (stored == record->files.end()) return fail("Committed attachment is missing.");
    auto resolved = contained_file(folder, stored->second);
    if (!resolved) return fail(resolved.error());
    struct stat info {};
    if (::stat(resolved->c_str(), &info) != 0) return fail(system_error_text(errno));
    auto size = static_cast<std::uint64_t>(info.st_size);
    auto token = random_uuid();
    auto mime = string_member(attachment, "mime");
    session.registry[token] = Registered{stored->second, mime, size};
    assets.push_back(Asset{token, session.token, string_member(attachment, "path"),
                           string_member(attachment, "name"), mime, size});
  }

  // The answer carries the graph as text; written once here, the same text becomes previous.json
  // at the next save. The record file's size is about the room the text needs.
  struct stat written {};
  const std::uint64_t file_size = ::stat((folder / "current.json").c_str(), &written) == 0 ? written.st_size : 0;
  auto text = internal::compact_text(*record->graph, std::min(file_size, record_limit));
  if (!text) return fail(text.error());
  session.graph_text = std::make_shared<std::string>(std::move(*text));
  Opened opened{record->graph, session.graph_text, record->revision, session.token, std::move(assets),
                std::nullopt, nullptr};
  session.record = std::move(*record);
  session_ = std::move(session);
  return opened;
}

Result<Opened> Store::save(nlohmann::json document, const std::optional<std::string>& session_token,
                           std::optional<std::uint64_t> revision,
                           const std::map<std::string, std::string>& references) {
  if (auto valid = validation::validate(document); !valid) return fail(valid.error());

  if (!session_token) {
    if (revision) return fail("Missing project session.");
    if (auto made = create_valid_project(root_, document, references); !made) return fail(made.error());
    return open(graph_id(document));
  }

  if (!session_) return fail("No project is open.");
  Session& session = *session_;
  if (*session_token != session.token || graph_id(document) != graph_id(*session.record.graph)) {
    return fail("This project session is no longer active. Reopen the graph.");
  }
  if (!revision || *revision != session.record.revision) {
    return fail("Stale project revision. Reopen before saving.");
  }

  std::map<std::string, std::string> files;
  std::vector<Asset> assets;
  for (const auto& attachment : internal::array_member(document, "attachments")) {
    auto id = string_member(attachment, "id");
    auto reference = references.find(id);
    if (reference == references.end()) return fail("Missing attachment reference.");
    auto registered = session.registry.find(reference->second);
    if (registered == session.registry.end()) {
      return fail("Attachment does not belong to this project session.");
    }
    if (auto resolved = contained_file(session.folder, registered->second.path); !resolved) {
      return fail(resolved.error());
    }
    files[id] = registered->second.path;
    assets.push_back(Asset{reference->second, session.token, string_member(attachment, "path"),
                           string_member(attachment, "name"), string_member(attachment, "mime"),
                           registered->second.size});
  }
  if (session.record.revision == std::numeric_limits<std::uint64_t>::max()) {
    return fail("Project revision overflow.");
  }

  // The one serialisation of the new document: current.json and the answer are written from it.
  auto text = internal::compact_text(document, internal::room_after(session.graph_text->size()),
                                     std::move(session.spare_text));
  if (!text) return fail(text.error());
  // The revision held in memory is what the studio last saw; it becomes previous.json before the
  // new one replaces current.json, so a crash between the two leaves two readable records.
  const auto& held = session.record;
  if (auto previous = internal::atomic_record_text(session.folder / "previous.json", held.revision,
                                                   *session.graph_text, held.files);
      !previous) {
    return fail(previous.error());
  }
  const auto revision_number = held.revision + 1;
  if (auto written = internal::atomic_record_text(session.folder / "current.json", revision_number, *text, files);
      !written) {
    return fail(written.error());
  }
  // The replaced revision's tree goes out with the answer rather than being freed here.
  Document replaced = std::move(session.record.graph);
  session.record = Record{revision_number, share(std::move(document)), std::move(files)};
  auto replaced_text = std::exchange(session.graph_text, std::make_shared<std::string>(std::move(*text)));
  if (replaced_text.use_count() == 1) session.spare_text = std::move(*replaced_text);
  return Opened{session.record.graph, session.graph_text, session.record.revision, session.token,
                std::move(assets), std::nullopt, std::move(replaced)};
}

Result<AssetFile> Store::asset(std::string_view session_token, std::string_view token) const {
  if (!session_ || session_->token != session_token) return fail("Attachment session is closed.");
  auto registered = session_->registry.find(std::string(token));
  if (registered == session_->registry.end()) return fail("Unknown attachment.");
  auto resolved = contained_file(session_->folder, registered->second.path);
  if (!resolved) return fail(resolved.error());
  return AssetFile{std::move(*resolved), registered->second};
}

Result<std::vector<Asset>> Store::ingest(std::string_view session_token,
                                         const std::vector<fs::path>& paths) {
  if (!session_ || session_->token != session_token) {
    return fail("Project changed while selecting files.");
  }
  Session& session = *session_;
  std::vector<Asset> assets;
  bool copied_any = false;
  auto finish = [&](Result<std::vector<Asset>> result) -> Result<std::vector<Asset>> {
    // New entries in objects/ must be durable before any saved record can name them.
    if (copied_any) {
      if (auto synced = sync_directory(session.folder / "objects"); !synced && result) {
        return fail(synced.error());
      }
    }
    return result;
  };

  for (const auto& path : paths) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return finish(fail(system_error_text(errno)));
    if (!S_ISREG(info.st_mode)) return finish(fail("Select regular files, without symbolic links."));
    // The name is taken before copying so that a refused path leaves no stray file behind.
    auto last = path.filename().native();
    if (last.empty() || last == "." || last == "..") return finish(fail("Missing file name."));

    // Opened once, without following a link and without waiting on a FIFO, and copied from that
    // descriptor: the file looked at above may have been replaced since.
    auto source = open_regular(path, LastLink::refuse, "Select regular files, without symbolic links.");
    if (!source) return finish(fail(source.error()));

    auto token = random_uuid();
    auto stored = "objects/" + token;
    auto target = session.folder / stored;
    bool created = false;
    auto copied = internal::copy_file(*source, target, created);
    if (!copied) {
      // Nothing names a partly copied file; it would only take space in objects/.
      if (created) ::unlink(target.c_str());
      return finish(fail(copied.error()));
    }
    copied_any = true;
    auto mime = mime_for_path(path);
    session.registry[token] = Registered{stored, mime, *copied};
    assets.push_back(Asset{token, session.token, "", utf8_lossy(last), mime, *copied});
  }
  return finish(std::move(assets));
}

Result<Snapshot> Store::snapshot(std::string_view session_token, std::uint64_t revision) const {
  if (!session_ || session_->token != session_token || session_->record.revision != revision) {
    return fail("Export revision is no longer current.");
  }
  return Snapshot{session_->record, session_->folder};
}

Result<Snapshot> Store::presentation_snapshot(std::string_view session_token,
                                              std::uint64_t revision) const {
  return snapshot(session_token, revision);
}

}  // namespace store
