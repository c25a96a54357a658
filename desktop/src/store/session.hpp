#pragma once
// What the library tells the studio about an open graph, and what it remembers of it:
// - Registered: one stored file the open session may use (stored path, MIME type, size);
// - Session: the one open project (token, folder, the revision record, the file registry);
// - Asset: one attachment file as told to the studio; JSON keys token, session, path, name, mime, size;
// - Opened: the answer that opens a graph; JSON keys graph, revision, session, assets, recovery
//   (recovery only when there is a notice).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/record.hpp"

namespace store {

struct Registered {
  std::string path;  // "objects/" + UUID, relative to the project folder
  std::string mime;
  std::uint64_t size = 0;

  bool operator==(const Registered&) const = default;
};

struct Session {
  std::string token;
  std::filesystem::path folder;
  Record record;
  std::map<std::string, Registered> registry;  // file token -> stored file
};

struct Asset {
  std::string token;
  std::string session;
  std::string path;  // the document path under assets/; empty for a freshly ingested file
  std::string name;
  std::string mime;
  std::uint64_t size = 0;

  nlohmann::ordered_json to_json() const;
  bool operator==(const Asset&) const = default;
};

struct Opened {
  nlohmann::json graph;
  std::uint64_t revision = 0;
  std::string session;
  std::vector<Asset> assets;
  std::optional<std::string> recovery;

  nlohmann::ordered_json to_json() const;
};

// A session's record and folder, copied for an export that reads the stored files on its own.
struct Snapshot {
  Record record;
  std::filesystem::path folder;
};

// A stored file found by its session token: its canonical path and what the session knows of it.
struct AssetFile {
  std::filesystem::path path;
  Registered file;
};

}  // namespace store
