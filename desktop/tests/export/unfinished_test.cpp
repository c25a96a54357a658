// A run killed during an export, and the next start: the export runs in a forked child that kills
// itself (SIGKILL) at one of its reports; the start of the next run (open_native_state on the same
// library) must leave the chosen folder holding nothing that looks like an export, and leave every
// finished export and everything else alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "export/backup.hpp"
#include "export/presentation_zip.hpp"
#include "export/unfinished.hpp"
#include "fixtures.hpp"

namespace export_test {
namespace {

using exporting::Progress;
using Export = std::function<bool(const exporting::ProgressSink&)>;

// Runs the export in a child that kills itself at report `kill_at`; answers whether it died so.
bool killed_at(const Export& run, std::size_t kill_at) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    std::size_t seen = 0;
    run([&](const Progress&) {
      if (seen++ == kill_at) ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class UnfinishedExport : public ::testing::Test {
 protected:
  UnfinishedExport() : project(temp / "project") {
    fs::create_directories(library);
    fs::create_directories(chosen);
    project.attach("assets/a.bin", pattern_bytes(600 * 1024, 1));
    project.attach("assets/deep/b.bin", pattern_bytes(300 * 1024, 2));
    project.attach("assets/empty.bin", "");
  }

  // How many reports a whole run sends (run in this process, its result then removed).
  std::size_t reports_of(const Export& run) {
    std::size_t count = 0;
    EXPECT_TRUE(run([&](const Progress&) { ++count; }));
    for (const auto& name : names_in(chosen)) fs::remove_all(chosen / name);
    write_file(chosen / "older.zip", "an older file");
    return count;
  }

  // Kills the export at each of its reports, then starts the next run on the library.
  void kill_everywhere(const Export& run) {
    const std::size_t count = reports_of(run);
    ASSERT_GE(count, 5u);
    for (std::size_t at = 0; at < count; ++at) {
      ASSERT_TRUE(killed_at(run, at)) << "report " << at;
      // What the killed run left: its unfinished work beside the older file, and the note.
      EXPECT_GT(names_in(chosen).size(), 1u) << "report " << at;
      EXPECT_TRUE(fs::exists(library / exporting::unfinished_note_name)) << "report " << at;

      auto started = app::open_native_state(library);
      ASSERT_TRUE(started) << started.error();
      started->reset();  // the run ends: its lock goes
      EXPECT_EQ(names_in(chosen), std::vector<std::string>{"older.zip"}) << "report " << at;
      EXPECT_EQ(read_file(chosen / "older.zip"), "an older file");
      EXPECT_FALSE(fs::exists(library / exporting::unfinished_note_name)) << "report " << at;
    }
  }

  Export zip() {
    return [this](const exporting::ProgressSink& sink) {
      const std::atomic<bool> cancel{false};
      return exporting::write_zip(chosen / "older.zip", project.folder(), project.record(), "Case", "<!doctype html>",
                                  cancel, sink, library)
          .has_value();
    };
  }
  Export backup() {
    return [this](const exporting::ProgressSink& sink) {
      const std::atomic<bool> cancel{false};
      return backup::write_folder(chosen, project.folder(), project.record(), cancel, sink, library).has_value();
    };
  }

  TempDir temp;
  Project project;
  fs::path library = temp / "library";
  fs::path chosen = temp / "chosen";
};

TEST_F(UnfinishedExport, APresentationZipKilledAnywhereLeavesNothingAfterTheNextStart) {
  write_file(chosen / "older.zip", "an older file");
  kill_everywhere(zip());
}

TEST_F(UnfinishedExport, ABackupKilledAnywhereLeavesNothingAfterTheNextStart) {
  write_file(chosen / "older.zip", "an older file");
  kill_everywhere(backup());
}

TEST_F(UnfinishedExport, AFinishedExportLeavesNoNoteAndTheStartLeavesItAlone) {
  ASSERT_TRUE(zip()(nullptr));
  ASSERT_TRUE(backup()(nullptr));
  EXPECT_FALSE(fs::exists(library / exporting::unfinished_note_name));
  const auto before = tree(chosen);
  ASSERT_EQ(before.size(), 8u);  // the ZIP, and the backup folder with graph.json and assets/ (three files, one folder)
  ASSERT_TRUE(app::open_native_state(library));
  EXPECT_EQ(tree(chosen), before);
}

TEST_F(UnfinishedExport, TheStartRemovesOnlyUnfinishedWorkOfTheNotedKind) {
  // The note is taken from a run killed at its first report; then what it names is replaced.
  const auto complete = chosen / "Graph-Fixture graph - Editable-Ab12Cd";
  fs::create_directories(complete / "assets");
  write_file(complete / "graph.json", "{}");
  const auto elsewhere = temp / "elsewhere";
  fs::create_directories(elsewhere / "inside");
  write_file(temp / "kept.bin", "kept");
  struct Case {
    std::string what;
    exporting::Unfinished kind;
    fs::path noted;
    std::function<void(const fs::path&)> arrange;
  };
  const auto zip_kind = exporting::Unfinished::presentation_zip;
  const auto backup_kind = exporting::Unfinished::backup_folder;
  const std::vector<Case> cases{
      {"a backup that got its graph.json", backup_kind, complete, [](const fs::path&) {}},
      {"a backup name that is a link to a folder", backup_kind, chosen / "Graph-x - Editable-Zz99Yy",
       [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }},
      {"a folder that is no backup", backup_kind, chosen / "Photos", [](const fs::path& p) { fs::create_directories(p); }},
      {"a temporary name that is a link", zip_kind, chosen / ".tmpAb12Cd",
       [&](const fs::path& p) { fs::create_symlink(temp / "kept.bin", p); }},
      {"a temporary name that is a folder", zip_kind, chosen / ".tmpQq11Ww", [](const fs::path& p) { fs::create_directories(p); }},
      {"a file that is no temporary file", zip_kind, chosen / "talk.zip", [](const fs::path& p) { write_file(p, "zip"); }},
      {"a backup folder noted as a ZIP", zip_kind, chosen / "Graph-y - Editable-Pp22Oo",
       [](const fs::path& p) { fs::create_directories(p); }},
  };
  for (const auto& c : cases) {
    c.arrange(c.noted);
    {
      exporting::UnfinishedNote note(library);
      ASSERT_TRUE(note.record(c.kind, c.noted)) << c.what;
      // The note stays, as after a kill: the start below reads it.
      fs::copy_file(library / exporting::unfinished_note_name, temp / "note.json", fs::copy_options::overwrite_existing);
    }
    fs::copy_file(temp / "note.json", library / exporting::unfinished_note_name);
    const auto before = tree(temp.path());
    ASSERT_TRUE(app::open_native_state(library)) << c.what;
    auto after = tree(temp.path());
    auto expected = before;
    std::erase(expected, "library/" + std::string(exporting::unfinished_note_name));
    std::erase_if(after, [](const std::string& p) { return p.starts_with("library/projects") || p == "library/library.lock"; });
    std::erase_if(expected, [](const std::string& p) { return p.starts_with("library/projects") || p == "library/library.lock"; });
    EXPECT_EQ(after, expected) << c.what;
  }

  // A note that cannot be read is dropped, and nothing else is touched.
  write_file(library / exporting::unfinished_note_name, "not json");
  const auto before = tree(chosen);
  ASSERT_TRUE(app::open_native_state(library));
  EXPECT_EQ(tree(chosen), before);
  EXPECT_FALSE(fs::exists(library / exporting::unfinished_note_name));
}

// The note only guards against a kill: with the library's disk full or read-only, both exports
// into a folder with room are written whole, and the library is left as it was.
TEST_F(UnfinishedExport, ExportsIntoAFolderWithRoomSucceedWhileTheLibrarysDiskIsFullOrReadOnly) {
  const Mount full(temp / "full", "size=64k", false);
  if (!full) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
  const Mount read_only(temp / "read-only", "size=64k", true);
  ASSERT_TRUE(read_only);
  {
    const std::string chunk(4096, 'f');
    FILE* filler = std::fopen((full.path() / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  for (const auto& disk : {full.path(), read_only.path()}) {
    library = disk;
    const auto before = tree(library);
    const std::atomic<bool> cancel{false};
    auto zipped = exporting::write_zip(chosen / "talk.zip", project.folder(), project.record(), "Case", "<!doctype html>",
                                       cancel, nullptr, library);
    EXPECT_TRUE(zipped) << disk << ": " << zipped.error();
    EXPECT_TRUE(fs::is_regular_file(chosen / "talk.zip")) << disk;
    auto backed_up = backup::write_folder(chosen, project.folder(), project.record(), cancel, nullptr, library);
    ASSERT_TRUE(backed_up) << disk << ": " << backed_up.error();
    EXPECT_EQ(read_file(*backed_up / "assets/a.bin"), pattern_bytes(600 * 1024, 1)) << disk;
    EXPECT_TRUE(fs::exists(*backed_up / "graph.json")) << disk;
    EXPECT_EQ(tree(library), before) << disk;
    fs::remove_all(chosen);
    fs::create_directories(chosen);
  }
}

// A note names its path as hexadecimal bytes, so a note copied in from elsewhere can name a path
// that holds a NUL: the name check would read what follows the NUL and the system what comes
// before it. Such a note, and one whose path is not absolute, is dropped and names nothing.
TEST_F(UnfinishedExport, TheStartDropsANoteWhosePathHoldsANulOrIsNotAbsolute) {
  const auto docs = temp / "docs";
  const auto hex = [](std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
    }
    return out;
  };
  struct Case {
    std::string what;
    std::string kind;
    std::string noted;   // the path's bytes
    bool removes_decoy;  // the temporary-looking file .tmpAb12Cd in docs/ goes
  };
  const std::string folder = docs.native();
  const std::vector<Case> cases{
      {"a NUL in the middle", "presentation-zip", folder + "/thesis.txt" + std::string(1, '\0') + "/.tmpAb12Cd", false},
      {"a NUL in the middle of a backup", "backup-folder", folder + std::string(1, '\0') + "/Graph-x - Editable-Ab12Cd",
       false},
      {"a NUL at the end", "presentation-zip", folder + "/.tmpAb12Cd" + std::string(1, '\0'), false},
      {"a relative path", "presentation-zip", "docs/.tmpAb12Cd", false},
      {"an absolute path without a NUL", "presentation-zip", folder + "/.tmpAb12Cd", true},
  };
  // A relative path is taken from the working folder: here the one that holds docs/.
  struct WorkingFolder {
    fs::path before = fs::current_path();
    explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before); }
  } working(temp.path());
  for (const auto& c : cases) {
    fs::create_directories(docs);
    write_file(docs / "thesis.txt", "the user's own file");
    write_file(docs / ".tmpAb12Cd", "a temporary-looking file");
    const nlohmann::json note = {{"kind", c.kind}, {"path", hex(c.noted)}};
    write_file(library / exporting::unfinished_note_name, note.dump());
    ASSERT_TRUE(app::open_native_state(library)) << c.what;
    const auto own = docs / "thesis.txt";
    EXPECT_EQ(fs::exists(own) ? read_file(own) : "(removed)", "the user's own file") << c.what;
    EXPECT_EQ(fs::exists(docs / ".tmpAb12Cd"), !c.removes_decoy) << c.what;
    EXPECT_FALSE(fs::exists(library / exporting::unfinished_note_name)) << c.what;
    fs::remove_all(docs);
  }
}

}  // namespace
}  // namespace export_test
