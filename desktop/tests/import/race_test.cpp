// Importing a graph folder that someone changes while it is read. A racer keeps exchanging
// graph.json, an attachment file and an attachment folder with links to files and folders outside
// the picked folder, or with FIFOs, while imports run one after the other and the library is listed
// beside them. Whatever an import answers, nothing from outside is ever stored, no import waits for
// ever and the library keeps answering.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "app/guarded.hpp"
#include "app/import_commands.hpp"
#include "fixtures.hpp"
#include "import/graph_import.hpp"
#include "racer.hpp"
#include "store/internal.hpp"
#include "support.hpp"

namespace {

using test_support::Swap;

namespace fs = std::filesystem;
using import_test::graph_folder;
using store_test::must;
using store_test::TempDir;
using store_test::write_file;

const std::map<std::string, std::string> kFiles = {
    {"assets/photo.png", std::string("\x89PNG\r\n\x1a\n picture inside", 24)},
    {"assets/deep/memo.txt", "memo inside the picked folder"},
};
const std::string kSecret = "SECRET bytes from outside the picked folder";
const std::string kOutsideTitle = "A graph outside the picked folder";

// Generous on a loaded machine: an import of a few small files takes milliseconds.
constexpr auto kLimit = std::chrono::seconds(30);
constexpr std::size_t kImports = 300;

struct Scene {
  TempDir home, picked, outside;
  std::vector<std::pair<fs::path, fs::path>> pairs;  // an entry of the picked folder and what it is exchanged with
  std::vector<fs::path> fifos;
};

// The picked graph folder, a twin of it outside with secret bytes in every file, and beside the
// picked folder (but not inside it) what the racer puts in the place of graph.json, the picture
// file and the assets/deep folder.
void set_scene(Scene& scene, Swap swap) {
  graph_folder(scene.picked.path(), "graph-raced", kFiles);
  auto outside_document = store_test::make_graph("graph-raced", kOutsideTitle);
  store_test::add_attachment(outside_document, "file-1", "assets/deep/memo.txt");
  store_test::add_attachment(outside_document, "file-2", "assets/photo.png");
  write_file(scene.outside / "graph.json", outside_document.dump());
  write_file(scene.outside / "photo.png", kSecret);
  fs::create_directories(scene.outside / "deep");
  write_file(scene.outside / "deep" / "memo.txt", kSecret);

  const auto spares = scene.home / "spares";
  fs::create_directories(spares);
  const std::vector<std::pair<std::string, fs::path>> raced = {
      {"graph.json", scene.outside / "graph.json"},
      {"assets/photo.png", scene.outside / "photo.png"},
      {"assets/deep", scene.outside / "deep"},
  };
  int number = 0;
  for (const auto& [entry, target] : raced) {
    const auto spare = spares / ("spare-" + std::to_string(++number));
    test_support::spare(spare, swap, target, scene.fifos);
    // Half the time the entry's own name names the FIFO.
    if (swap == Swap::fifos) scene.fifos.push_back(scene.picked / entry);
    scene.pairs.emplace_back(scene.picked / entry, spare);
  }
}

void race_imports(Swap swap) {
  Scene scene;
  set_scene(scene, swap);
  app::Guarded<store::Store> library(must(store::Store::open_library(scene.home / "library")));

  std::atomic<std::size_t> imported{0}, refused{0};
  std::mutex seen_mutex;
  std::set<std::string> refusals;
  const auto import_once = [&] {
    auto locked = must(library.lock());
    auto opened = graph_import::import_as(*locked, scene.picked.path(), true);
    if (!opened) {
      refused.fetch_add(1);
      std::lock_guard seen(seen_mutex);
      refusals.insert(opened.error());
      return;
    }
    imported.fetch_add(1);
    const auto folder = locked->directory(store::graph_id(*opened->graph));
    EXPECT_NE((*opened->graph)["graph"]["title"], kOutsideTitle + " (imported copy)");
    auto record = must(locked->record_file(folder, "current.json"));
    for (const auto& attachment : (*opened->graph)["attachments"]) {
      const auto path = attachment["path"].get<std::string>();
      const auto stored = store_test::read_file(folder / record.files.at(attachment["id"].get<std::string>()));
      EXPECT_NE(stored, kSecret) << path << " was copied from outside the picked folder";
      EXPECT_EQ(stored, kFiles.at(path)) << path;
    }
    // Each copy is checked and dropped, so the library stays small however long the race runs.
    fs::remove_all(folder);
  };
  const auto list_once = [&] {
    auto locked = must(library.lock());
    EXPECT_TRUE(locked->list());
  };

  test_support::Racer racer(scene.pairs);
  const auto stuck = test_support::run_watched({import_once, list_once}, kImports, kLimit, scene.fifos);
  const auto exchanges = racer.stop();
  EXPECT_EQ(racer.error(), 0) << "the racer could not exchange entries";
  EXPECT_GT(exchanges, 0u);
  std::cout << "imports: " << imported << " stored, " << refused << " refused; " << exchanges << " exchanges\n";
  EXPECT_EQ(stuck, "") << "an import or the listing waited; imports so far: " << imported << " done, " << refused
                       << " refused";
  // Refused imports say why; they never name a pipe or a device as something to wait for.
  for (const auto& refusal : refusals) {
    EXPECT_TRUE(refusal.find("Symbolic links are not accepted in projects.") != std::string::npos ||
                refusal.find("File escapes its project or is not a regular file.") != std::string::npos ||
                refusal.find("Not a directory (os error 20)") != std::string::npos ||
                refusal.find("Source changed while being copied.") != std::string::npos)
        << refusal;
  }
  // With the racer stopped the folder is as it was, and imports as it should.
  auto locked = must(library.lock());
  auto opened = graph_import::import_as(*locked, scene.picked.path(), true);
  ASSERT_TRUE(opened) << opened.error();
}

// What stands in the place of an entry of the graph folder in the table below.
enum class Kind { link_out, fifo, device };

TEST(ImportSpecialFiles, LinksFifosAndDevicesInTheFolderAreRefusedWithAClearMessage) {
  struct Case {
    std::string entry;  // relative to the graph folder
    Kind kind;
    std::string message;  // after "Cannot read ... in "FOLDER": "
  };
  const std::string link = "Symbolic links are not accepted in projects.";
  const std::string special = "File escapes its project or is not a regular file.";
  const std::vector<Case> cases = {
      {"graph.json", Kind::link_out, link},
      {"graph.json", Kind::fifo, special},
      {"graph.json", Kind::device, special},
      {"assets/photo.png", Kind::link_out, link},
      {"assets/photo.png", Kind::fifo, special},
      {"assets/photo.png", Kind::device, special},
      {"assets/deep", Kind::link_out, link},
      {"assets/deep", Kind::fifo, "Not a directory (os error 20)"},
      {"assets/deep", Kind::device, "Not a directory (os error 20)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.entry + " as " + std::to_string(static_cast<int>(row.kind)));
    TempDir home, picked, outside;
    graph_folder(picked.path(), "graph-special", kFiles);
    write_file(outside / "graph.json", store_test::read_file(picked / "graph.json"));
    write_file(outside / "photo.png", kSecret);
    fs::create_directories(outside / "deep");
    write_file(outside / "deep" / "memo.txt", kSecret);

    const auto place = picked / row.entry;
    fs::remove_all(place);
    if (row.kind == Kind::link_out) {
      fs::create_symlink(outside / place.filename(), place);
    } else if (row.kind == Kind::fifo) {
      ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
    } else if (::mknod(place.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {  // the null device
      std::cerr << "no device node can be made here (" << std::strerror(errno) << "); row skipped\n";
      continue;
    }

    const auto what = row.entry == "graph.json"        ? std::string("graph.json")
                      : row.entry == "assets/deep" ? std::string("attachment \"assets/deep/memo.txt\"")
                                                   : "attachment \"" + row.entry + "\"";
    const auto expected = "Cannot read " + what + " in \"" + picked.path().string() + "\": " + row.message;
    auto library = must(store::Store::open_library(home / "library"));
    const auto before = import_test::tree(home / "library");
    if (row.entry == "graph.json") {
      EXPECT_EQ(graph_import::import_conflict(library, picked.path()).error(), expected);
    }
    for (bool copy : {false, true}) {
      auto imported = graph_import::import_as(library, picked.path(), copy);
      ASSERT_FALSE(imported);
      EXPECT_EQ(imported.error(), expected);
      EXPECT_EQ(import_test::tree(home / "library"), before);
    }
  }
}

TEST(ImportRace, LinksSwappedInDuringImportsNeverBringOutsideFilesIn) { race_imports(Swap::links); }

TEST(ImportRace, FifosSwappedInDuringImportsNeverHoldTheLibrary) { race_imports(Swap::fifos); }

// The graph folder found below the picked folder is exchanged with a link to a whole graph folder
// elsewhere between the search and the import: the import reaches the graph folder from the picked
// one without following a link, so it imports the folder that was found, or nothing.
TEST(ImportRace, AGraphFolderSwappedForALinkAfterTheSearchIsNeverImportedFromElsewhere) {
  TempDir home, picked, outside;
  const auto found = picked / "Graph-Case - Editable";
  graph_folder(found, "graph-raced", kFiles);
  const auto elsewhere = outside / "Elsewhere";
  auto outside_document = store_test::make_graph("graph-raced", kOutsideTitle);
  import_test::write_graph_folder(elsewhere, outside_document, {});
  fs::create_directories(home / "spares");
  fs::create_directory_symlink(elsewhere, home / "spares" / "link");
  app::Guarded<store::Store> library(must(store::Store::open_library(home / "library")));
  import_test::ScriptedDialogs dialogs;

  std::atomic<std::size_t> imported{0};
  const auto import_once = [&] {
    auto opened = app::import_project_job(library, dialogs, [](app::MessageBox) {}, picked.path());
    if (!opened) {  // the graph folder had become a link, or something else, when it was read
      EXPECT_TRUE(opened.error().find("Symbolic links are not accepted in projects.") != std::string::npos ||
                  opened.error().find("Not a directory (os error 20)") != std::string::npos)
          << opened.error();
      return;
    }
    if (!*opened) return;  // the search saw the link and found no graph folder
    imported.fetch_add(1);
    EXPECT_EQ((*(*opened)->graph)["graph"]["title"], "Fixture graph") << "a graph folder elsewhere was imported";
    auto locked = must(library.lock());
    fs::remove_all(locked->directory(store::graph_id(*(*opened)->graph)));
  };
  test_support::Racer racer({{found, home / "spares" / "link"}});
  // The window between the search and the reading is short: more rounds than above.
  const auto stuck = test_support::run_watched({import_once}, 4 * kImports, kLimit, {});
  EXPECT_GT(racer.stop(), 0u);
  EXPECT_EQ(racer.error(), 0);
  EXPECT_EQ(stuck, "");
  std::cout << "imports: " << imported << " of " << 4 * kImports << "\n";
}

}  // namespace
