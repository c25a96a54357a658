#pragma once
// The project library: one folder holding every saved graph, owned by one Store for the whole run.
//
//   root/library.lock           locked exclusively while a Store lives (a second instance is refused)
//   root/settings.json          {"activeGraphId": ...}, the graph opened last
//   root/projects/<sha256(id)>/ current.json, previous.json, deleted.json, objects/, recovery-<uuid>/
//
// Store::open_library opens (and creates) a library; graphs are created, opened with a new session,
// saved as numbered revisions with the previous one kept, listed, deleted by a tombstone and
// recovered from their previous revision. Every operation returns its value or one message.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/files.hpp"
#include "store/record.hpp"
#include "store/session.hpp"

namespace store {

// The library id of the built-in example graph.
inline constexpr std::string_view example_graph_id = "graph-builtin-orlanmere";

// The notice an Opened carries after a recovery.
inline constexpr std::string_view recovery_notice =
    "Recovered the previous saved version. Changes after that version may be missing. "
    "Pre-recovery files were retained in the project library.";

class Store {
 public:
  // Creates projects/ under the root, takes the exclusive lock on library.lock and removes the
  // temporary files and unfinished creation folders that a stopped run left behind.
  static Result<Store> open_library(const std::filesystem::path& root);

  Store(Store&& other) noexcept;
  Store& operator=(Store&& other) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  const std::filesystem::path& root() const { return root_; }
  const std::optional<Session>& session() const { return session_; }

  // projects/ joined with the lower-case hex SHA-256 of the id; touches no disk.
  std::filesystem::path directory(std::string_view id) const;
  static std::filesystem::path directory(const std::filesystem::path& root, std::string_view id);

  // Reads current.json or previous.json of a project folder with every check.
  Result<Record> record_file(const std::filesystem::path& folder, std::string_view name) const;

  // Writes a brand-new project at revision 1; attachments come from built-in references only.
  static Result<void> create_project(const std::filesystem::path& root, const nlohmann::json& document,
                                     const std::map<std::string, std::string>& references);

  // The graph to open at start, seeding the built-in example when its folder is missing.
  Result<std::optional<std::string>> startup_id();

  Result<Opened> open(std::string_view id);
  Result<Opened> save(nlohmann::json document, const std::optional<std::string>& session,
                      std::optional<std::uint64_t> revision,
                      const std::map<std::string, std::string>& references);
  Result<AssetFile> asset(std::string_view session, std::string_view token) const;
  Result<std::vector<Asset>> ingest(std::string_view session,
                                    const std::vector<std::filesystem::path>& paths);
  Result<Snapshot> snapshot(std::string_view session, std::uint64_t revision) const;
  Result<Snapshot> presentation_snapshot(std::string_view session, std::uint64_t revision) const;

  // Every saved graph that is not deleted, newest first (a JSON array of list entries).
  Result<nlohmann::json> list() const;
  // Writes the tombstone; named so because `delete` is a keyword.
  Result<void> delete_project(std::string_view id);
  Result<Record> recovery_candidate(std::string_view id) const;
  Result<Opened> recover(std::string_view id, const Record& candidate);

 private:
  Store(std::filesystem::path root, int lock);
  // create_project for a document that has passed the validation already.
  static Result<void> create_valid_project(const std::filesystem::path& root, const nlohmann::json& document,
                                           const std::map<std::string, std::string>& references);

  std::filesystem::path root_;
  int lock_ = -1;  // library.lock, held open and locked for the Store's life
  std::optional<Session> session_;
};

}  // namespace store
