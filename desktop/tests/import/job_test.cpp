// The import job and the `import_project` command: the search's failures shown in a box, the
// question for a graph already in the library with both answers, the notice about presentation
// folders, and the library left exactly as it was whenever nothing was imported.
#include <future>

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/import_commands.hpp"
#include "app/native_state.hpp"
#include "fixtures.hpp"
#include "import/discovery.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using import_test::graph_folder;
using import_test::ScriptedDialogs;
using import_test::tree;
using store_test::must;
using store_test::TempDir;

// The length of 10 keeps the zero byte and the byte after it, which a plain literal would lose.
const std::map<std::string, std::string> kFiles = {
    {"assets/photo.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10)},
    {"assets/notes/memo.txt", "a memo"},
};

// Fits only tests whose presentation folder is named Presentation-x and lies directly in the
// picked folder, since the list shows paths relative to it.
const std::string kPresentationNotice =
    "Found 1 possible presentation folder(s) with HTML files but no graph.json:\n\n\u2022 Presentation-x\n\n"
    "Presentation exports are for viewing and cannot be imported as editable graphs. Open their HTML file in a "
    "browser to view them. To edit, use an editable project export containing graph.json.";

// Without a graph.json beside the page the search counts the folder as a presentation folder.
void presentation_folder(const fs::path& folder, const std::string& page) {
  fs::create_directories(folder);
  store_test::write_file(folder / page, "<p>");
}

class ImportJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The job takes the library behind its lock, so the fixture holds it the same way and stored()
    // has to lock it as well.
    library_ = std::make_shared<app::Guarded<store::Store>>(must(store::Store::open_library(home_ / "library")));
  }

  // Runs the job on the test's own thread. It ends in one of three ways: an error text, success
  // without a project when nothing was imported, or the opened project. Boxes that need an answer
  // go to dialogs_, while those the job hands over to be shown afterwards are collected in later_.
  std::expected<std::optional<store::Opened>, std::string> run(const fs::path& picked) {
    return app::import_project_job(*library_, dialogs_, [this](app::MessageBox box) { later_.push_back(box); },
                                   picked);
  }

  std::string stored(const store::Opened& opened, const std::string& path) {
    // The lock is held until the method returns, so the record and the file it names belong to the
    // same state of the library.
    auto locked = must(library_->lock());
    const auto folder = locked->directory(store::graph_id(*opened.graph));
    auto record = must(locked->record_file(folder, "current.json"));
    for (const auto& attachment : (*opened.graph)["attachments"]) {
      // Goes from the path to the attachment's id, from the id to the stored file and from there
      // to its bytes.
      if (attachment["path"] == path) return store_test::read_file(folder / record.files.at(attachment["id"].get<std::string>()));
    }
    // Matches none of the contents in kFiles, so a missing attachment fails the comparison and
    // says why.
    return "(no such attachment)";
  }

  // Declared before library_ because members are destroyed in reverse order: the library is closed
  // before its folder goes away.
  TempDir home_, source_;
  std::shared_ptr<app::Guarded<store::Store>> library_;
  ScriptedDialogs dialogs_;
  std::vector<app::MessageBox> later_;
};

TEST_F(ImportJob, ABackupImportsIntoAnEmptyLibraryFromItsParentFolder) {
  const auto backup = source_ / "Graph-Case - Editable-Ab12Cd";
  const auto document = graph_folder(backup, "graph-case", kFiles, "Case");
  // The parent is picked and not the backup itself, so the job has to use the folder that the
  // search found.
  auto opened = run(source_.path());
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(*opened);
  EXPECT_EQ(*(*opened)->graph, document);
  for (const auto& [path, bytes] : kFiles) EXPECT_EQ(stored(**opened, path), bytes) << path;
  // One graph, no conflict and no presentation folder: the import asks nothing and tells nothing.
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(later_.empty());
}

TEST_F(ImportJob, AGraphAlreadyInTheLibraryIsImportedOnlyAsASeparateCopy) {
  const auto document = graph_folder(source_.path(), "graph-case", kFiles, "Case");
  // The first run puts the graph into the library, so each later run meets the conflict.
  ASSERT_TRUE(run(source_.path()));
  const auto library_before = tree(home_ / "library");
  const auto source_before = tree(source_.path());

  dialogs_.buttons = {"Cancel"};
  auto cancelled = run(source_.path());
  // Declining is no failure: the job succeeds with an empty value.
  ASSERT_TRUE(cancelled) << cancelled.error();
  EXPECT_FALSE(*cancelled);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].title, "Graph already in library");
  EXPECT_EQ(dialogs_.shown[0].message,
            "\u2018Case\u2019 has the same graph ID as a project already in this library. Import it as a separate "
            "copy?\n\nThe existing project and the source folder will remain unchanged. The copy will have a new "
            "project ID.");
  EXPECT_EQ(dialogs_.shown[0].buttons, (std::vector<std::string>{"Import separate copy", "Cancel"}));
  // The picture includes settings.json, so the active graph has not changed either.
  EXPECT_EQ(tree(home_ / "library"), library_before);

  dialogs_.buttons = {std::nullopt};  // the box closed without a button
  ASSERT_TRUE(run(source_.path()));
  // Closing the box counts as Cancel; only the button for the copy starts an import.
  EXPECT_EQ(tree(home_ / "library"), library_before);

  dialogs_.buttons = {"Import separate copy"};
  auto copy = run(source_.path());
  ASSERT_TRUE(copy) << copy.error();
  ASSERT_TRUE(*copy);
  const auto id = store::graph_id(*(*copy)->graph);
  EXPECT_TRUE(id.starts_with("graph-") && id != "graph-case") << id;
  EXPECT_EQ((*(*copy)->graph)["graph"]["title"], "Case (imported copy)");
  // Attachments keep their ids and paths in the copy, since only the graph's id has to be unique
  // in the library.
  EXPECT_EQ((*(*copy)->graph)["attachments"], document["attachments"]);
  for (const auto& [path, bytes] : kFiles) EXPECT_EQ(stored(**copy, path), bytes) << path;
  // The existing project is untouched; only the new one and the active graph are added.
  auto after = tree(home_ / "library");
  for (const auto& [path, entry] : library_before) {
    // settings.json is left out because the copy becomes the active graph. For the other paths
    // after[path] gives an empty text when the entry is gone, so a removed file fails the
    // comparison too.
    if (path != "settings.json") {
      EXPECT_EQ(after[path], entry) << path;
    }
  }
  EXPECT_EQ(tree(source_.path()), source_before);
}

TEST_F(ImportJob, PresentationFoldersAreNoticedAfterTheImportOrInTheQuestion) {
  graph_folder(source_ / "graph", "graph-case", kFiles, "Case");
  presentation_folder(source_ / "Presentation-x", "index.html");

  ASSERT_TRUE(run(source_.path()));
  EXPECT_TRUE(dialogs_.shown.empty());
  // No question was asked in this run, so the notice comes in a box of its own after the import.
  ASSERT_EQ(later_.size(), 1u);
  EXPECT_EQ(later_[0].title, "Graph imported \u2014 presentation folders also found");
  // Names the folder that was imported, which the user did not pick directly.
  EXPECT_EQ(later_[0].message, "Imported the editable graph from \"" + (source_ / "graph").string() + "\".\n\n" +
                                   kPresentationNotice);

  // The graph is now in the library, so the second run asks its question and carries the notice at
  // the end of it. later_ stays empty, so the user is not told the same twice.
  later_.clear();
  dialogs_.buttons = {"Import separate copy"};
  ASSERT_TRUE(run(source_.path()));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].message.ends_with("new project ID.\n\n" + kPresentationNotice));
  EXPECT_TRUE(later_.empty());
}

TEST_F(ImportJob, AFailedImportAnswersItsMessageWithTheNoticeAndChangesNothing) {
  graph_folder(source_ / "graph", "graph-case", kFiles, "Case");
  // The search looks for graph.json and still finds the folder, so the failure comes from reading
  // the attachment, after the search.
  fs::remove(source_ / "graph/assets/photo.png");
  presentation_folder(source_ / "Presentation-x", "index.htm");
  const auto before = tree(home_ / "library");
  auto failed = run(source_.path());
  // A failed import is returned as an error with the notice appended, and no box follows later.
  // Failures of the search are handled differently, as the next test shows.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Cannot read attachment \"assets/photo.png\" in \"" + (source_ / "graph").string() +
                                "\": No such file or directory (os error 2)\n\n" + kPresentationNotice);
  EXPECT_EQ(tree(home_ / "library"), before);
  EXPECT_TRUE(later_.empty());
}

// Folders in which the search finds no single graph folder: the message is shown in a box, the job
// ends with nothing and the library is untouched.
TEST_F(ImportJob, HostileOrUnsuitableFoldersAreShownAndImportNothing) {
  TempDir outside;
  // A valid graph, so following the link to it would lead to an import and not to the expected
  // message.
  graph_folder(outside / "elsewhere", "graph-outside", kFiles);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Only the start is compared, because most of the messages go on with the path of a temporary
    // folder.
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {"nothing at all", [](const fs::path&) {}, "No editable graph found in "},
      {"a symbolic link loop",
       [](const fs::path& root) {
         // One link leads from a/b to the root and one to a, so a search that followed links would
         // go round without end.
         fs::create_directories(root / "a/b");
         fs::create_directory_symlink(root, root / "a/b/up");
         fs::create_directory_symlink(root / "a", root / "a/b/again");
       },
       "No editable graph found in "},
      {"a link out of the folder",
       [&](const fs::path& root) { fs::create_directory_symlink(outside / "elsewhere", root / "linked"); },
       "No editable graph found in "},
      {"several graphs",
       [](const fs::path& root) {
         graph_folder(root / "one", "graph-one", kFiles);
         graph_folder(root / "two", "graph-two", kFiles);
       },
       "Found 2 folders containing graph.json inside "},
      {"a file, not a folder",
       [](const fs::path& root) { store_test::write_file(root / "graph.json", "{}"); },
       "Choose an extracted folder to search for editable graphs."},
      {"too deep",
       [](const fs::path& root) {
         fs::path deep = root;
         // Counting from 0 up to and including the limit makes max_depth + 1 levels, one more than
         // the search accepts.
         for (std::size_t level = 0; level <= import_discovery::max_depth; ++level) deep /= "d";
         fs::create_directories(deep);
       },
       "The folder "},
  };
  // One picture serves all cases: none of them may change the library, so a change made by one
  // would fail its own check.
  const auto before = tree(home_ / "library");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir root;
    test.make(root.path());
    // This case picks the file itself; the others pick the folder that make() filled.
    const fs::path picked = std::string(test.name) == "a file, not a folder" ? root / "graph.json" : root.path();
    // The boxes pile up in the fixture over the cases, and the check below expects exactly one.
    dialogs_.shown.clear();
    auto answer = run(picked);
    // The box has already told the user, so the job answers success with an empty value; an error
    // here would make the caller report it a second time.
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(*answer);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].title, "Could not import graph");
    // The box offers nothing to decide. The script has no answer ready, and the outcome is the
    // same.
    EXPECT_EQ(dialogs_.shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(dialogs_.shown[0].message.starts_with(test.message_start)) << dialogs_.shown[0].message;
    EXPECT_EQ(tree(home_ / "library"), before);
  }
}

// The command through the command layer: folder dialog, import, and the reply the page gets.
TEST(ImportCommand, RepliesWithTheOpenedGraphOrNull) {
  TempDir home, source;
  const auto document = graph_folder(source / "g", "graph-command", kFiles, "By command");
  auto state = must(app::open_native_state(home / "library"));
  auto dialogs = std::make_shared<ScriptedDialogs>();
  // The layer needs a receiver for events; this one drops them, as the test looks at replies only.
  struct Silent : app::EventSink {
    void emit(std::string_view, const nlohmann::json&) override {}
  };
  auto pool = std::make_shared<app::BlockingPool>();
  app::CommandLayer layer(state, dialogs, std::make_shared<Silent>(), pool);
  // Turns the callback into a plain call: it waits until the reply has arrived. That wait also
  // keeps `done` alive for the callback, which holds it by reference.
  auto call = [&]() {
    std::promise<app::CommandResult> done;
    EXPECT_TRUE(layer.dispatch("import_project", nlohmann::json::object(),
                               [&done](app::CommandResult result) { done.set_value(std::move(result)); }));
    auto result = done.get_future().get();
    // The reply is written out as text and parsed again, so the checks see the JSON that the page
    // would receive.
    return result ? std::expected<nlohmann::json, std::string>(nlohmann::json::parse(std::move(*result).dump(false)))
                  : std::unexpected(result.error());
  };

  EXPECT_EQ(must(call()), nullptr);  // the folder dialog cancelled
  dialogs->folder = "file://" + source.path().string();
  auto opened = must(call());
  EXPECT_EQ(opened["graph"], document);
  // The reply carries the graph, its revision and the list of assets, here one per entry of
  // kFiles.
  EXPECT_EQ(opened["revision"], 1);
  EXPECT_EQ(opened["assets"].size(), 2u);
  EXPECT_EQ(dialogs->folder_titles.back(), "Import graph \u2014 select a graph folder or its parent");

  // The script still names the same folder, so this call finds the graph that the previous one
  // imported.
  dialogs->buttons = {"Cancel"};
  EXPECT_EQ(must(call()), nullptr);  // already in the library, and the question declined
  EXPECT_EQ(dialogs->shown.back().title, "Graph already in library");
}

}  // namespace
