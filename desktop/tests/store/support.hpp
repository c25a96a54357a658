#pragma once
// Test helpers: temporary folders, small valid graph documents, file helpers and running a piece of
// a test in a child process.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.hpp"
#include "in_child.hpp"

namespace store_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A small document that passes the graph validation: one node type, one edge type, no items.
nlohmann::json make_graph(const std::string& id, const std::string& title = "Fixture graph");
// Adds a node and an attachment that the node lists.
void add_attachment(nlohmann::json& document, const std::string& id, const std::string& path,
                    const std::string& mime = "application/octet-stream");

void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> entries(const fs::path& folder);

// Unwraps a result or fails the test with its message.
template <class T>
T must(std::expected<T, std::string> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.error());
  return std::move(*result);
}
inline void must(std::expected<void, std::string> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.error());
}

using test_support::in_child;

// A project with the given id, opened, whose document has one attachment per file content given;
// the files are ingested from `scratch` and saved at revision 2.
store::Opened project_with_files(store::Store& library, const std::string& id,
                                 const std::vector<std::string>& contents, const fs::path& scratch);

// The files map and assets of a save: every attachment of the document by the token it has now.
std::map<std::string, std::string> references_of(const store::Opened& opened);

}  // namespace store_test
