#pragma once
// What the library tells the studio about an open graph, and what it remembers of it:
// - Registered: one stored file the open session may use (stored path, MIME type, size);
// - Session: the one open project (token, folder, the revision record and the compact text of its
//   graph, the file registry);
// - Asset: one attachment file as told to the studio; JSON keys token, session, path, name, mime, size;
// - Opened: the answer that opens a graph; JSON keys graph, revision, session, assets, recovery
//   (recovery only when there is a notice). It shares the session's document and the text written
//   for it, so the answer costs neither a copy of the document nor a second serialisation.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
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

// The compact JSON text of a graph document, exactly as the record files hold it.
using DocumentText = std::shared_ptr<const std::string>;

struct Session {
  std::string token;
  std::filesystem::path folder;
  Record record;
  // record.graph as written in current.json, never null and never changed once made: the next save
  // writes previous.json from it without serialising the same document again.
  std::shared_ptr<std::string> graph_text;
  // The text of the revision before, once nothing else holds it: the next save writes its text into
  // this memory, already in use, instead of fresh pages that cost as much to touch as the writing.
  std::string spare_text;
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
  Document graph = share(nullptr);
  DocumentText graph_text;  // the compact text of graph; serialised from it when absent
  std::uint64_t revision = 0;
  std::string session;
  std::vector<Asset> assets;
  std::optional<std::string> recovery;
  // After a save: the document of the revision the save replaced, handed over instead of let go.
  // Freeing a large document's tree costs about as much as validating it, and nobody needs to wait
  // for it: the caller lets it go after its answer is on the way. Empty after an open.
  Document replaced;

  // The compact JSON text of the answer, the graph written as graph_text.
  std::string json_text() const;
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
