// The search for graph folders below a picked folder: what counts as a graph or presentation
// folder, links never followed, the messages, and the limits of depth and entries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "import/discovery.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using import_discovery::discover;
using store_test::TempDir;
using store_test::write_file;

// One file or folder of a tree; a path ending in "/" is a folder, "->" makes a link.
void make(const fs::path& root, const std::string& entry) {
  // Links are tested for first, so a target that itself ends in "/" still makes a link and not a
  // folder.
  if (auto arrow = entry.find(" -> "); arrow != std::string::npos) {
    const fs::path at = root / entry.substr(0, arrow);
    fs::create_directories(at.parent_path());
    // The 4 skips the characters of " -> ": in "a/self -> @a" the arrow is found at 6 and the
    // target starts at 10, giving "@a".
    std::string target = entry.substr(arrow + 4);
    // A leading "@" stands for the root of the tree, so "@a" points at root/a and "@" alone at the
    // root, which is how the loops are made. Other targets are used as written and need not exist,
    // since creating a link does not check them.
    fs::create_symlink(target.starts_with("@") ? root / target.substr(1) : fs::path(target), at);
  } else if (entry.ends_with("/")) {
    fs::create_directories(root / entry);
  } else {
    // Parents are made on the way, so one entry can name a file several levels down. The content
    // "x" is neither JSON nor HTML, so the cases hold only if the search goes by names and kinds
    // and never by content.
    fs::create_directories((root / entry).parent_path());
    write_file(root / entry, "x");
  }
}

// Compares and shortens the paths as text, without asking the disk, so links in them stay as they
// are. The order is kept, which lets the tests check the sorting too.
std::vector<std::string> relative(const std::vector<fs::path>& paths, const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(path == root ? "." : path.lexically_relative(root).string());
  return names;
}

// The expected lists hold paths relative to the root of the tree, in the order the search must
// return them, with "." for the root itself.
struct TreeCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<std::string> graphs;
  std::vector<std::string> presentations;
};

TEST(Discovery, SortsFoldersIntoGraphAndPresentationFoldersWithoutFollowingLinks) {
  TempDir outside;
  make(outside.path(), "elsewhere/graph.json");
  make(outside.path(), "elsewhere/index.html");
  // The folder outside holds both a graph.json and a page, so following a link to it would show up
  // in one of the two lists.
  const std::string away = (outside / "elsewhere").string();
  // A folder with graph.json and a page counts as a graph folder alone. A folder named graph.json
  // does not count, so the page beside it makes "odd" a presentation folder. A link named
  // graph.json counts even when it dangles, while a link named index.html does not count as a
  // page. In the last case plain text order would put "a-b" before "a/b", because "-" sorts before
  // "/"; comparing component by component puts "a/b" first.
  const std::vector<TreeCase> cases = {
      {"the graph folder itself", {"graph.json", "assets/a.png"}, {"."}, {}},
      {"a graph folder holding another one", {"graph.json", "old/copy/graph.json"}, {".", "old/copy"}, {}},
      {"an extracted backup one level down", {"Graph-x - Editable-abc123/graph.json"}, {"Graph-x - Editable-abc123"}, {}},
      {"a page in capitals", {"show/INDEX.HTM"}, {}, {"show"}},
      {"a page beside graph.json", {"both/graph.json", "both/index.html"}, {"both"}, {}},
      {"graph.json as a folder", {"odd/graph.json/", "odd/page.Html"}, {}, {"odd"}},
      {"graph.json as a dangling link", {"linked/graph.json -> /nonexistent/graph.json"}, {"linked"}, {}},
      {"a name that is only an extension", {"dot/.html", "dot/notes.htmlx", "dot/page.htm.txt"}, {}, {}},
      {"a link to a folder outside", {"out -> " + away}, {}, {}},
      {"a link to a page", {"p/", "p/index.html -> " + (outside / "elsewhere/index.html").string()}, {}, {}},
      {"a link loop", {"a/graph.json", "a/loop -> @", "a/self -> @a"}, {"a"}, {}},
      {"sorted by components", {"a-b/graph.json", "a/b/graph.json", "a/graph.json"}, {"a", "a/b", "a-b"}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh root for each case keeps the entries of one case out of the next one's lists.
    TempDir root;
    for (const auto& entry : test.entries) make(root.path(), entry);
    auto found = discover(root.path());
    // A failed ASSERT leaves the whole test, so the result is not read below when it holds an
    // error.
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->root, root.path());
    EXPECT_EQ(relative(found->graph_folders, root.path()), test.graphs);
    EXPECT_EQ(relative(found->presentation_folders, root.path()), test.presentations);
  }
}

TEST(Discovery, ThePickedFolderMayBeALinkAndKeepsItsPathAsGiven) {
  TempDir base;
  make(base.path(), "real/g/graph.json");
  // The picked folder is the one link the search goes through; links met below it are not
  // followed.
  fs::create_symlink(base / "real", base / "via");
  auto found = discover(base / "via");
  ASSERT_TRUE(found) << found.error();
  // The results start with "via" and not with "real": the path is not resolved to the link's
  // target.
  EXPECT_EQ(found->graph_folders, std::vector<fs::path>{base / "via" / "g"});
  // With exactly one graph folder found, editable_folder() answers that folder; with none or
  // several it answers an error, as the next test shows.
  auto folder = found->editable_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, base / "via" / "g");
  EXPECT_EQ(found->presentation_notice(), std::nullopt);
}

TEST(Discovery, MessagesForNoGraphSeveralGraphsAndPresentationFolders) {
  TempDir root;
  // The picked folder is a graph folder itself, and the search still goes on below it and finds
  // "inner". In the list it appears as "Selected folder", because its relative path would say
  // nothing to the user.
  make(root.path(), "graph.json");
  make(root.path(), "inner/graph.json");
  make(root.path(), "site/index.html");
  auto found = discover(root.path());
  ASSERT_TRUE(found) << found.error();
  const std::string quoted = "\"" + root.path().string() + "\"";
  const std::string notice =
      "Found 1 possible presentation folder(s) with HTML files but no graph.json:\n\n\u2022 site\n\n"
      "Presentation exports are for viewing and cannot be imported as editable graphs. Open their HTML file in a "
      "browser to view them. To edit, use an editable project export containing graph.json.";
  EXPECT_EQ(found->presentation_notice(), notice);
  // The notice about presentation folders is appended to the error after a blank line, so one box
  // can show both.
  EXPECT_EQ(found->editable_folder().error(),
            "Found 2 folders containing graph.json inside " + quoted +
                ":\n\n\u2022 Selected folder\n\u2022 inner\n\nChoose Import graph again and select the folder for the "
                "graph you want. Nothing was imported.\n\n" + notice);

  TempDir empty;
  auto none = discover(empty.path());
  ASSERT_TRUE(none) << none.error();
  // Without presentation folders the message ends after its advice, with no notice and no trailing
  // blank line.
  EXPECT_EQ(none->editable_folder().error(),
            "No editable graph found in \"" + empty.path().string() +
                "\" or its subfolders. No graph.json file was found.\n\nChoose an extracted editable project folder. "
                "If the graph is saved in the old browser editor, open it there and choose Export \u2192 Editable "
                "project.");
}

TEST(Discovery, AListNamesTwelveFoldersAndSumsUpTheRest) {
  TempDir root;
  // The leading zero makes the sorted order equal to the order of the numbers, g01 to g13.
  // Thirteen is one more than the list names, the smallest number that needs the closing line.
  for (int i = 1; i <= 13; ++i) make(root.path(), "g" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/graph.json");
  auto found = discover(root.path().string() + "/");  // a trailing separator changes nothing
  ASSERT_TRUE(found) << found.error();
  const auto list = found->folder_list(found->graph_folders);
  EXPECT_TRUE(list.starts_with("\u2022 g01\n\u2022 g02\n")) << list;
  EXPECT_TRUE(list.ends_with("\u2022 g12\n\u2026 and 1 more folders")) << list;
  // Twelve folder lines and the closing line are joined by twelve line breaks, so none follows the
  // last line.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 12);
}

TEST(Discovery, APickedFileOrMissingFolderIsRefused) {
  TempDir root;
  make(root.path(), "file.txt");
  EXPECT_EQ(discover(root / "file.txt").error(), "Choose an extracted folder to search for editable graphs.");
  // The system's own error text is passed on with its number; 2 is ENOENT on Linux.
  EXPECT_EQ(discover(root / "missing").error(), "Cannot access the selected folder \"" + (root / "missing").string() +
                                                   "\": No such file or directory (os error 2)");
  // Calls the message builder directly with a made-up reason, so the wording is checked without a
  // folder that refuses to be read.
  EXPECT_EQ(import_discovery::search_error("/x", "Permission denied (os error 13)"),
            "Could not finish searching \"/x\": Permission denied (os error 13). Select a readable editable graph "
            "folder directly. Nothing was imported.");
}

TEST(Discovery, NamesThatAreNotUtf8AppearWithReplacementCharacters) {
  TempDir root;
  make(root.path(), "a/graph.json");
  // The byte 0xff never occurs in UTF-8, but a Linux file name may hold any byte except "/" and
  // zero, so the folder can be made.
  make(root.path(), std::string("b\xff/graph.json"));
  auto found = discover(root.path());
  ASSERT_TRUE(found) << found.error();
  // Two graph folders are needed here: with a single one editable_folder() would succeed and there
  // would be no message to show the name in.
  const auto message = found->editable_folder().error();
  EXPECT_NE(message.find("\u2022 b\uFFFD"), std::string::npos) << message;
}

TEST(Discovery, AFolderThatCannotBeReadEndsTheSearchWithItsError) {
  TempDir root;
  // A chain of folders whose full path is longer than the system accepts, made and removed through
  // descriptors so that no call needs the whole path.
  const std::string name(255, 'n');
  // Each level adds a name of 255 bytes and a slash, so 17 levels make 17 * 256 = 4352 bytes, more
  // than the 4096 Linux accepts for a path, while the depth itself stays within the search's
  // limit.
  constexpr int levels = 17;
  int fd = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY);
  // Holds an open descriptor for each level, with the root at index 0. Making a folder, and later
  // removing it, needs the descriptor of its parent.
  std::vector<int> chain{fd};
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(::mkdirat(chain.back(), name.c_str(), 0755), 0);
    chain.push_back(::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(chain.back(), 0);
  }
  // The search runs while the chain exists, but its result is checked only after the removal: a
  // failing ASSERT returns at once and would leave the chain behind.
  auto found = discover(root.path());
  // Goes from the deepest level up, because a folder can be removed only when it is empty: first
  // level 17 through the descriptor of level 16, at last level 1 through the root.
  for (int level = levels; level > 0; --level) {
    ::close(chain[level]);
    ::unlinkat(chain[level - 1], name.c_str(), AT_REMOVEDIR);
  }
  ::close(chain[0]);
  ASSERT_FALSE(found);
  // The message names a folder inside the chain and not the picked one. The test does not fix at
  // which level the path became too long, so it checks the start and the end of the text.
  EXPECT_TRUE(found.error().starts_with("Could not finish searching \"" + root.path().string() + "/" + name))
      << found.error();
  EXPECT_TRUE(found.error().ends_with(
      "\": File name too long (os error 36). Select a readable editable graph folder directly. Nothing was imported."))
      << found.error();
}

// Both limits share this message, and it names the picked folder, not the place where the limit
// was reached.
std::string too_large(const fs::path& root) {
  return "The folder \"" + root.string() +
         "\" contains too many files or too many levels of subfolders to finish searching. Select a folder closer "
         "to your graph and try again. Nothing was imported.";
}

TEST(Discovery, AFolderSixtyFourLevelsDownIsSearchedOneMoreEndsTheSearch) {
  TempDir root;
  fs::path deep = root.path();
  // Counting from 1 up to and including the limit appends exactly max_depth folders, so the graph
  // lies on the last level that is still searched.
  for (std::size_t level = 1; level <= import_discovery::max_depth; ++level) deep /= "d";
  fs::create_directories(deep);
  write_file(deep / "graph.json", "{}");
  auto found = discover(root.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->graph_folders, std::vector<fs::path>{deep});

  // An empty folder one level deeper is enough. The graph found on the way is not returned, as the
  // search ends with the error alone.
  fs::create_directories(deep / "d");
  EXPECT_EQ(discover(root.path()).error(), too_large(root.path()));
}

TEST(Discovery, FiftyThousandEntriesAreSearchedOneMoreEndsTheSearch) {
  TempDir root;
  // Spread over folders: the folders count as entries as well.
  std::size_t made = 0;
  // One folder and its 999 files make 1000 entries, so a limit of 50,000 is reached with 50 full
  // folders. Both loops test the count, so the total meets the limit exactly even if it is not a
  // multiple of 1000.
  for (int folder = 0; made < import_discovery::max_entries; ++folder) {
    const auto dir = root / ("f" + std::to_string(folder));
    fs::create_directory(dir);
    ++made;
    for (int file = 0; file < 999 && made < import_discovery::max_entries; ++file, ++made) {
      const int fd = ::open((dir / std::to_string(file)).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  write_file(root / "f0" / "0", "");  // already counted: the same entry
  auto found = discover(root.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found->graph_folders.empty());

  // A single file directly in the root is the one entry too many.
  write_file(root / "one-more", "");
  EXPECT_EQ(discover(root.path()).error(), too_large(root.path()));
}

}  // namespace
