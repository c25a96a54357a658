// Opening a library removes the temporary files and unfinished creation folders that a stopped run
// left behind, and only those: every entry of the table below is planted in a library holding one
// saved graph, which is then opened again. The kept entries are what merely looks like leftovers by
// name, kind or place; the library's own files, the graph and what links point at stay untouched.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

enum class Kind { file, folder, fifo, link_to_file, link_to_folder };

struct Planted {
  std::string path;  // under the library root; "P" stands for the graph's project folder name
  Kind kind;
  bool removed;
};

const std::vector<Planted> kPlanted = {
    // What saves, creations and imports leave behind.
    {".tmpAbC123", Kind::file, true},
    {"projects/P/.tmpXyZ789", Kind::file, true},
    {"projects/P/.tmp000000", Kind::file, true},
    {"projects/.create-Qw3rty", Kind::folder, true},
    {"projects/.create-000000", Kind::folder, true},
    {"projects/.import-aB3dE9", Kind::folder, true},
    // Names that differ: length, letters, case.
    {".tmpAbC12", Kind::file, false},
    {".tmpAbC1234", Kind::file, false},
    {".tmp-bC123", Kind::file, false},
    {".TMPAbC123", Kind::file, false},
    {"notes.tmp", Kind::file, false},
    {"projects/.create-Qw3rt", Kind::folder, false},
    {"projects/.Create-Qw3rty", Kind::folder, false},
    {"projects/.import-aB3dE", Kind::folder, false},
    // The right name on the wrong kind of entry.
    {"projects/P/.tmpDir123", Kind::folder, false},
    {"projects/P/.tmpFif123", Kind::fifo, false},
    {"projects/P/.tmpLnk123", Kind::link_to_file, false},
    {"projects/.create-File12", Kind::file, false},
    {"projects/.create-Link12", Kind::link_to_folder, false},
    {"projects/.import-File12", Kind::file, false},
    // The right name in a place where no write keeps its work.
    {"projects/.tmpAbC123", Kind::file, false},
    {"projects/P/objects/.tmpObj123", Kind::file, false},
    {"projects/P/recovery-1/.tmpRec123", Kind::file, false},
    {"projects/notaproject/.tmpAbC123", Kind::file, false},
    {"projects/0123456789abcdef0123456789abcdef0123456789abcdef0123456789ABCDEF/.tmpAbC123", Kind::file,
     false},
    {"outside/.create-Qw3rty/.tmpAbC123", Kind::file, false},
};

fs::path place(const fs::path& root, const std::string& project, std::string path) {
  if (const auto at = path.find("/P/"); at != std::string::npos) path.replace(at + 1, 1, project);
  return root / path;
}

void plant(const fs::path& root, const fs::path& at, Kind kind) {
  fs::create_directories(at.parent_path());
  switch (kind) {
    case Kind::file: write_file(at, "left over"); break;
    case Kind::folder:
      fs::create_directories(at / "objects");
      write_file(at / "objects" / "part", "bytes");
      write_file(at / "current.json", "{}");
      break;
    case Kind::fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
    case Kind::link_to_file: fs::create_symlink(root / "outside" / ".create-Qw3rty" / ".tmpAbC123", at); break;
    case Kind::link_to_folder: fs::create_symlink(root / "outside" / ".create-Qw3rty", at); break;
  }
}

TEST(Leftovers, OpeningALibraryRemovesExactlyWhatStoppedWritesLeft) {
  TempDir root;
  std::string project;
  std::string record;
  {
    auto library = must(Store::open_library(root.path()));
    must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
    project = library.directory("g1").filename().string();
    record = read_file(library.directory("g1") / "current.json");
  }
  for (const Planted& p : kPlanted) plant(root.path(), place(root.path(), project, p.path), p.kind);

  auto library = must(Store::open_library(root.path()));
  for (const Planted& p : kPlanted) {
    const fs::path at = place(root.path(), project, p.path);
    EXPECT_EQ(fs::exists(fs::symlink_status(at)), !p.removed) << p.path;
  }
  EXPECT_EQ(read_file(library.directory("g1") / "current.json"), record);
  EXPECT_EQ(must(library.open("g1")).revision, 1u);
}

TEST(Leftovers, AnEntryThatIsNoFolderWhereAProjectShouldBeStopsNothing) {
  TempDir root;
  fs::create_directories(root / "projects");
  write_file(root / ".tmpAbC123", "left over");
  // A project folder that is a file: nothing to clean there, nothing to stop the opening.
  write_file(root / "projects" / std::string(64, 'a'), "not a folder");
  EXPECT_TRUE(Store::open_library(root.path()));
  EXPECT_FALSE(fs::exists(root / ".tmpAbC123"));
}

}  // namespace
