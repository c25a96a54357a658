/*
 * Builds the documents, files and projects that the store tests work on, and starts the test
 * program. A test makes temporary folders, shapes a document in memory and passes it to the
 * library; the project helper joins these steps by creating a graph, importing files under its
 * session and saving again with their tokens. The reference helper turns such an answer back into
 * the map that the next save needs. Failures of setup throw, so a test stops there instead of
 * checking a half-made fixture.
 */
#include "support.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace store_test {

// mkdtemp overwrites the six X in place, so it needs a writable buffer, and the same string then
// holds the name of the folder it made.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vg-store-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// A test may have taken rights away from the folder, which would block the removal, so the owner's
// are added first. Errors go into a code because a destructor must not throw.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

// The smallest document the tests save: one node type, one edge type and empty lists. The extra
// pair of braces around a type makes a list with one object in it.
nlohmann::json make_graph(const std::string& id, const std::string& title) {
  return {{"schemaVersion", 1},
          {"graph", {{"id", id}, {"title", title}}},
          {"nodeTypes", {{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}}}},
          {"edgeTypes", {{{"id", "link"}, {"label", "linked to"}, {"color", "#ed8679"}, {"directed", true}}}},
          {"nodes", nlohmann::json::array()},
          {"edges", nlohmann::json::array()},
          {"attachments", nlohmann::json::array()}};
}

// Adds a node that holds the attachment as well. Both ids derive from the given one, so a second
// call on the same document needs another id.
void add_attachment(nlohmann::json& document, const std::string& id, const std::string& path,
                    const std::string& mime) {
  document["attachments"].push_back(
      {{"id", id}, {"path", path}, {"name", fs::path(path).filename().string()}, {"mime", mime}, {"source", "test"}});
  document["nodes"].push_back({{"id", "node-" + id},
                               {"typeId", "person"},
                               {"label", "Holder of " + id},
                               {"notes", ""},
                               {"properties", nlohmann::json::object()},
                               {"attachmentIds", {id}}});
}

// Replaces the content of an existing file; the parent folder must exist already.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted because a directory is listed in no particular order.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns revision 2 of a new graph. The first save is needed because an import requires an open
// session; file i becomes the attachment "asset-i".
store::Opened project_with_files(store::Store& library, const std::string& id,
                                 const std::vector<std::string>& contents, const fs::path& scratch) {
  auto created = must(library.save(make_graph(id), std::nullopt, std::nullopt, {}));
  std::vector<fs::path> picked;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    auto file = scratch / ("file" + std::to_string(i) + ".bin");
    write_file(file, contents[i]);
    picked.push_back(file);
  }
  auto assets = must(library.ingest(created.session, picked));
  auto document = make_graph(id);
  std::map<std::string, std::string> references;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    auto attachment = "asset-" + std::to_string(i);
    add_attachment(document, attachment, "assets/file" + std::to_string(i) + ".bin");
    references[attachment] = assets[i].token;
  }
  return must(library.save(document, created.session, created.revision, references));
}

// Pairs attachments and assets by position, relying on the answer listing them in the document's
// order; too few assets throw.
std::map<std::string, std::string> references_of(const store::Opened& opened) {
  std::map<std::string, std::string> references;
  const auto& attachments = (*opened.graph)["attachments"];
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    references[attachments[i]["id"].get<std::string>()] = opened.assets.at(i).token;
  }
  return references;
}

}  // namespace store_test

// The tests never see the real home folder: HOME and the XDG folders point into a temporary folder
// that lives as long as the test program.
int main(int argc, char** argv) {
  // Made before the tests run, so that the variables already point here when a library first looks
  // them up.
  static store_test::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
