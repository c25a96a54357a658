// Reading a graph folder and importing it into a library: the new project's files, the separate
// copy, and every failure leaving the library exactly as it was.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "import/graph_import.hpp"
#include "store/internal.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using graph_import::import_as;
using graph_import::import_conflict;
using graph_import::read_import_graph;
using import_test::graph_folder;
using import_test::tree;
using store_test::must;
using store_test::TempDir;
using store_test::write_file;

// The explicit length of 17 keeps the zero byte and what follows it; without it the string would
// end after eight bytes. The other two cover a larger file and an empty one.
const std::map<std::string, std::string> kFiles = {
    {"assets/photo.png", std::string("\x89PNG\r\n\x1a\n\0\xff binary", 17)},
    {"assets/audio/memo.mp3", std::string(300 * 1024, 'm')},
    {"assets/empty.txt", ""},
};

// Every attachment of the opened project is stored byte for byte as in the source folder.
void expect_stored_like_source(const store::Store& library, const store::Opened& opened, const fs::path& source) {
  // The project's folder is derived from the graph's id, so this works for a plain import and for
  // a separate copy with its new id.
  const auto folder = library.directory(store::graph_id(*opened.graph));
  auto record = must(library.record_file(folder, "current.json"));
  // A copy starts at revision 1 as well; it does not continue the count of the project it was made
  // beside.
  EXPECT_EQ(record.revision, 1u);
  for (const auto& attachment : (*opened.graph)["attachments"]) {
    // The record maps attachment ids to stored files, while the document maps the same ids to
    // paths in the source. The id is what joins the two, and at() throws when the record lacks
    // one.
    const auto stored = record.files.at(attachment["id"].get<std::string>());
    EXPECT_TRUE(stored.starts_with("objects/")) << stored;
    EXPECT_EQ(store_test::read_file(folder / stored),
              store_test::read_file(source / attachment["path"].get<std::string>()));
  }
  // Each attachment was found above, so equal counts mean the record has no further entries.
  EXPECT_EQ(record.files.size(), (*opened.graph)["attachments"].size());
  // An import writes a single revision, so there is nothing that could be the previous one.
  EXPECT_FALSE(fs::exists(folder / "previous.json"));
}

TEST(GraphImport, ABackupFolderBecomesANewOpenProjectWithItsFiles) {
  TempDir home, source;
  auto library = must(store::Store::open_library(home / "library"));
  const auto document = graph_folder(source.path(), "graph-imported", kFiles);
  // The picture taken before the import is compared at the end, to show that the import reads the
  // source and does not move or change it.
  const auto source_before = tree(source.path());

  // No value means that no project in the library has this graph's id, so the import can go ahead
  // without a question.
  EXPECT_EQ(must(import_conflict(library, source.path())), std::nullopt);
  // The last argument chooses between keeping the graph's own id (false) and importing a separate
  // copy under a new one (true).
  auto opened = must(import_as(library, source.path(), false));
  EXPECT_EQ(*opened.graph, document);
  EXPECT_EQ(opened.revision, 1u);
  // The import also opens the project: the library holds its session, and the caller gets the
  // matching token.
  ASSERT_TRUE(library.session());
  EXPECT_EQ(library.session()->token, opened.session);
  ASSERT_EQ(opened.assets.size(), 3u);
  for (const auto& asset : opened.assets) EXPECT_EQ(asset.size, kFiles.at(asset.path).size()) << asset.path;
  expect_stored_like_source(library, opened, source.path());
  // The new project is the only entry in the projects folder, so no working folder of the import
  // is left beside it.
  EXPECT_EQ(store_test::entries(home / "library" / "projects"),
            std::vector<std::string>{library.directory("graph-imported").filename().string()});
  EXPECT_EQ(must(store::read_json_limited(home / "library" / "settings.json", 1024))["activeGraphId"], "graph-imported");
  EXPECT_EQ(tree(source.path()), source_before);
}

TEST(GraphImport, AGraphWithoutAttachmentsGetsAnEmptyObjectsFolder) {
  TempDir home, source;
  auto library = must(store::Store::open_library(home / "library"));
  graph_folder(source.path(), "graph-bare", {});
  must(import_as(library, source.path(), false));
  // The objects folder is made even when there is nothing to store in it.
  EXPECT_TRUE(store_test::entries(library.directory("graph-bare") / "objects").empty());
  EXPECT_EQ(store_test::entries(library.directory("graph-bare")), (std::vector<std::string>{"current.json", "objects"}));
}

TEST(GraphImport, ASeparateCopyGetsANewIdAndTitleAndLeavesTheExistingProject) {
  TempDir home, source;
  auto library = must(store::Store::open_library(home / "library"));
  const auto document = graph_folder(source.path(), "graph-twice", kFiles, "Harbour case");
  must(import_as(library, source.path(), false));
  const auto existing = tree(library.directory("graph-twice"));

  // A conflict is reported by title, so that the user can be asked about it. The source and the
  // stored project have the same title here.
  EXPECT_EQ(must(import_conflict(library, source.path())), std::optional<std::string>("Harbour case"));
  // Without the request for a copy the import refuses and does not overwrite the existing project.
  EXPECT_EQ(import_as(library, source.path(), false).error(),
            "This graph ID is already in the library. Import a separate copy or open the existing saved graph.");
  auto copy = must(import_as(library, source.path(), true));
  const auto id = store::graph_id(*copy.graph);
  // The new id is the prefix of 6 characters followed by 36 generated ones, so the test checks its
  // shape and not its value.
  EXPECT_TRUE(id.starts_with("graph-") && id.size() == 6 + 36) << id;
  EXPECT_EQ((*copy.graph)["graph"]["title"], "Harbour case (imported copy)");
  // The source document with only its id and title replaced must equal the copy, which shows that
  // attachments and all other content are taken over unchanged.
  auto expected = document;
  expected["graph"]["id"] = id;
  expected["graph"]["title"] = "Harbour case (imported copy)";
  EXPECT_EQ(*copy.graph, expected);
  expect_stored_like_source(library, copy, source.path());
  // The project imported first is compared file by file with its state before the copy was made.
  EXPECT_EQ(tree(library.directory("graph-twice")), existing);
}

TEST(GraphImport, ADeletedProjectStillCountsAsPresent) {
  TempDir home, source;
  auto library = must(store::Store::open_library(home / "library"));
  graph_folder(source.path(), "graph-gone", {}, "Gone");
  must(import_as(library, source.path(), false));
  // Deleting does not free the id: the conflict check still finds the project and its title, so
  // importing the same folder again needs a separate copy.
  must(library.delete_project("graph-gone"));
  EXPECT_EQ(must(import_conflict(library, source.path())), std::optional<std::string>("Gone"));
}

// A folder that fails to import: how to spoil it, and the message (a prefix when it ends with "…").
struct Failure {
  const char* name;
  // Changes a valid folder just before the import; `outside` is a second folder for the targets of
  // links and paths that leave the first.
  std::function<void(const fs::path& folder, const fs::path& outside)> spoil;
  // A function and not a text, because most messages contain the path of the folder, which is
  // known only once the temporary folder exists.
  std::function<std::string(const fs::path& folder)> message;
};

std::string q(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(GraphImport, AFolderThatCannotBeImportedLeavesTheLibraryAsItWas) {
  const std::vector<Failure> failures = {
      {"graph.json missing", [](const fs::path& folder, const fs::path&) { fs::remove(folder / "graph.json"); },
       [](const fs::path& folder) {
         return "graph.json was not found in " + q(folder) +
                ". Choose the folder that directly contains graph.json, usually a subfolder named after the graph. "
                "Keep its assets folder alongside it. To create an editable export, open the graph in the old "
                "browser editor and choose Export \u2192 Editable project.";
       }},
      {"graph.json not JSON", [](const fs::path& folder, const fs::path&) { write_file(folder / "graph.json", "{\"schemaVersion\": 1,"); },
       [](const fs::path& folder) { return "Cannot read graph.json in " + q(folder) + ": …"; }},
      {"graph.json over 16 MiB",
       [](const fs::path& folder, const fs::path&) {
         // One byte over the limit. The content is not valid JSON either, so the expected message
         // shows that the size is reported and not a parse error.
         write_file(folder / "graph.json", std::string(graph_import::graph_file_limit + 1, ' '));
       },
       [](const fs::path& folder) {
         return "Cannot read graph.json in " + q(folder) + ": JSON exceeds the metadata size limit.";
       }},
      {"graph.json a link",
       [](const fs::path& folder, const fs::path& outside) {
         // The link leads to the valid graph.json that was moved away, so the refusal can only
         // come from the link itself.
         fs::rename(folder / "graph.json", outside / "graph.json");
         fs::create_symlink(outside / "graph.json", folder / "graph.json");
       },
       [](const fs::path& folder) {
         return "Cannot read graph.json in " + q(folder) + ": Symbolic links are not accepted in projects.";
       }},
      {"graph.json a folder",
       [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / "graph.json");
         fs::create_directory(folder / "graph.json");
       },
       [](const fs::path& folder) {
         return "Cannot read graph.json in " + q(folder) + ": File escapes its project or is not a regular file.";
       }},
      {"graph.json not a valid graph",
       [](const fs::path& folder, const fs::path&) { write_file(folder / "graph.json", "{\"schemaVersion\": 2}"); },
       [](const fs::path&) { return std::string("…"); }},
      {"an attachment path with ..",
       [](const fs::path& folder, const fs::path& outside) {
         // From the folder, "assets/.." leads back to it and the next ".." to its parent. When
         // both temporary folders lie side by side the path reaches a file that exists, so a
         // missing file would not explain the refusal.
         auto document = store_test::make_graph("graph-hostile");
         store_test::add_attachment(document, "secret", "assets/../../" + outside.filename().string() + "/secret.bin");
         write_file(outside / "secret.bin", "secret");
         write_file(folder / "graph.json", document.dump());
       },
       [](const fs::path&) { return std::string("…"); }},
      {"an attachment file missing",
       [](const fs::path& folder, const fs::path&) { fs::remove(folder / "assets/audio/memo.mp3"); },
       [](const fs::path& folder) {
         return "Cannot read attachment \"assets/audio/memo.mp3\" in " + q(folder) +
                ": No such file or directory (os error 2)";
       }},
      {"an attachment a link out of the folder",
       [](const fs::path& folder, const fs::path& outside) {
         write_file(outside / "secret.bin", "secret");
         fs::remove(folder / "assets/empty.txt");
         fs::create_symlink(outside / "secret.bin", folder / "assets/empty.txt");
       },
       [](const fs::path& folder) {
         return "Cannot read attachment \"assets/empty.txt\" in " + q(folder) +
                ": Symbolic links are not accepted in projects.";
       }},
      {"an attachment inside a linked folder",
       [](const fs::path& folder, const fs::path& outside) {
         // Here memo.mp3 is an ordinary file and the folder above it is the link, so checking just
         // the last component of the path would not be enough.
         fs::rename(folder / "assets/audio", outside / "audio");
         fs::create_symlink(outside / "audio", folder / "assets/audio");
       },
       [](const fs::path& folder) {
         return "Cannot read attachment \"assets/audio/memo.mp3\" in " + q(folder) +
                ": Symbolic links are not accepted in projects.";
       }},
      {"an attachment that is a folder",
       [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / "assets/empty.txt");
         fs::create_directory(folder / "assets/empty.txt");
       },
       [](const fs::path& folder) {
         return "Cannot read attachment \"assets/empty.txt\" in " + q(folder) +
                ": File escapes its project or is not a regular file.";
       }},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    TempDir home, source, outside;
    auto library = must(store::Store::open_library(home / "library"));
    // The source of the kept project lies in home but beside the library, so it is not part of the
    // pictures of the library.
    graph_folder(home / "kept", "graph-kept", kFiles);
    // Gives the library a project and an open session, so the checks below also cover what a
    // failed import could disturb.
    must(import_as(library, home / "kept", false));
    graph_folder(source.path(), "graph-new", kFiles);
    failure.spoil(source.path(), outside.path());
    // Both pictures are taken after the spoiling, so the damage is part of them and only changes
    // made by the import would differ.
    const auto before = tree(home / "library");
    const auto source_before = tree(source.path());

    // The id graph-new is not in the library, so the plain import cannot fail for a conflict and
    // both ways must give the same message.
    for (bool copy : {false, true}) {
      auto imported = import_as(library, source.path(), copy);
      ASSERT_FALSE(imported);
      const auto expected = failure.message(source.path());
      // The mark "…" takes three bytes in UTF-8, hence the 3. A message that is nothing but the
      // mark leaves an empty prefix, which fits any text: there the test asks only for a failure.
      if (expected.ends_with("…")) {
        EXPECT_TRUE(imported.error().starts_with(expected.substr(0, expected.size() - 3))) << imported.error();
      } else {
        EXPECT_EQ(imported.error(), expected);
      }
      EXPECT_EQ(tree(home / "library"), before);
      EXPECT_EQ(tree(source.path()), source_before);
      // The session of the kept project must survive: an import may not close the open project
      // before it has succeeded.
      ASSERT_TRUE(library.session());
      EXPECT_EQ(store::graph_id(*library.session()->record.graph), "graph-kept");
    }
  }
}

TEST(GraphImport, AFileNotAFolderIsRefused) {
  TempDir home;
  write_file(home / "graph.json", "{}");
  // Picking graph.json itself is refused with advice to choose its folder; the parent folder is
  // not used instead.
  EXPECT_EQ(read_import_graph(home / "graph.json").error(),
            "Choose the extracted folder that directly contains graph.json.");
  EXPECT_EQ(read_import_graph(home / "missing").error(),
            "Cannot access the selected folder " + q(home / "missing") + ": No such file or directory (os error 2)");
}

TEST(GraphImport, AnImportFolderLeftByAStoppedRunIsRemovedOnOpening) {
  TempDir home;
  { auto library = must(store::Store::open_library(home / "library")); }
  // Such a folder is what an import leaves when it stops halfway. It holds a subfolder, so the
  // opening has to remove it with its content. The library was closed in the block above, because
  // the removal happens on opening.
  fs::create_directories(home / "library/projects/.import-Ab12Cd/objects");
  auto library = must(store::Store::open_library(home / "library"));
  EXPECT_TRUE(store_test::entries(home / "library/projects").empty());
}

}  // namespace
