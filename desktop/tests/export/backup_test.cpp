// The editable backup writer: the folder it makes, its reports, its cancel points and its failures.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "export/backup.hpp"
#include "export/backup_name.hpp"
#include "fixtures.hpp"
#include "validation/validation.hpp"

namespace export_test {
namespace {

using exporting::Progress;

// Gives each test a project and an empty chosen folder inside one temporary directory. temp is
// declared first because project and chosen are built from it, and it is destroyed after them.
// chosen already has its value when the constructor's body creates the folder.
class BackupTest : public ::testing::Test {
 protected:
  BackupTest() : project(temp / "project") { fs::create_directories(chosen); }

  // Reads the members at the time of the call, so a test can point chosen elsewhere, replace the
  // project or set the cancel flag first and then call this again.
  std::expected<fs::path, std::string> write() {
    return backup::write_folder(chosen, project.folder(), project.record(), reports.cancel, reports.sink(), temp.path());
  }
  // The size of graph.json as the backup writes it, compact; the progress totals are this plus the
  // sizes of the stored files.
  std::size_t document_length() { return project.document().dump().size(); }

  TempDir temp;
  Project project;
  fs::path chosen = temp / "chosen";
  Reports reports;
};

TEST_F(BackupTest, WritesEveryFileByteForByteBesideAValidGraphJson) {
  const auto big = pattern_bytes(600 * 1024, 7);
  project.attach("assets/big.bin", big);
  project.attach("assets/deep/er/note.txt", "a small note", "text/plain");
  project.attach("assets/empty.bin", "");

  auto written = write();
  ASSERT_TRUE(written) << written.error();
  // The answered path is the resolved one, so the expected parent has to be resolved as well.
  EXPECT_EQ(written->parent_path(), fs::canonical(chosen));
  EXPECT_TRUE(std::regex_match(written->filename().string(), std::regex("Graph-Fixture graph - Editable-[A-Za-z0-9]{6}")))
      << *written;
  // Comparing the full listing also shows that no temporary file stays behind in the backup.
  EXPECT_EQ(tree(*written), (std::vector<std::string>{"assets/", "assets/big.bin", "assets/deep/", "assets/deep/er/",
                                                      "assets/deep/er/note.txt", "assets/empty.bin", "graph.json"}));
  EXPECT_EQ(read_file(*written / "assets/big.bin"), big);
  EXPECT_EQ(read_file(*written / "assets/deep/er/note.txt"), "a small note");
  EXPECT_EQ(read_file(*written / "assets/empty.bin"), "");

  // Compact, sorted keys, no trailing newline; it reads back as the same valid document.
  const auto text = read_file(*written / "graph.json");
  EXPECT_EQ(text, project.document().dump());
  const auto again = nlohmann::json::parse(text);
  EXPECT_EQ(again, project.document());
  EXPECT_TRUE(validation::validate(again));
}

TEST_F(BackupTest, ReportsPreparingEachFileTheVerificationAndTheFinish) {
  project.attach("assets/one.bin", pattern_bytes(300 * 1024));
  project.attach("assets/two.bin", "");
  auto written = write();
  ASSERT_TRUE(written) << written.error();

  // The empty file adds nothing to the total, but still gets its own reports.
  const std::uint64_t total = document_length() + 300 * 1024;
  const auto& seen = reports.seen;
  // The least possible: the opening report, one per copied file, one per verified file and the
  // closing one, 1 + 2 + 2 + 1 = 6. It also keeps the step back of five from the end within the
  // vector.
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen.front(), (Progress{0, total, "Preparing backup\u2026", false, false}));
  EXPECT_EQ(seen.back(), (Progress{total, total, "Finishing verified backup\u2026", false, true}));
  // The per-file reports (after any chunk reports), then one finishing report per file.
  const std::vector<Progress> tail(seen.end() - 5, seen.end());
  // While files are copied, completed counts attachment bytes only: 307200 after the first file
  // and unchanged after the empty one. The length of graph.json is included from the finishing
  // reports on.
  EXPECT_EQ(tail[0], (Progress{300 * 1024, total, "assets/one.bin", false, false}));
  EXPECT_EQ(tail[1], (Progress{300 * 1024, total, "assets/two.bin", false, false}));
  EXPECT_EQ(tail[2], (Progress{total, total, "assets/one.bin", true, false}));
  EXPECT_EQ(tail[3], (Progress{total, total, "assets/two.bin", true, false}));
  // Looks at what lies between the opening report and the last five: with 8 reports that is i = 1
  // and 2, with 6 none. Written as i + 5 so that the unsigned size is never subtracted from.
  for (std::size_t i = 1; i + 5 < seen.size(); ++i) EXPECT_EQ(seen[i].file, "assets/one.bin");  // chunk reports
  // Progress may stand still but must not go back.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].completed, seen[i - 1].completed);
}

// With no files there are no reports between the first and the last, and completed goes from 0 to
// the length of graph.json in one step. The assets folder is made all the same.
TEST_F(BackupTest, AGraphWithoutAttachmentsGivesGraphJsonAndAnEmptyAssetsFolder) {
  auto written = write();
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(tree(*written), (std::vector<std::string>{"assets/", "graph.json"}));
  const std::uint64_t total = document_length();
  EXPECT_EQ(reports.seen, (std::vector<Progress>{{0, total, "Preparing backup\u2026", false, false},
                                                 {total, total, "Finishing verified backup\u2026", false, true}}));
}

TEST(BackupName, CleansTheTitleForOneFolderName) {
  struct Case {
    nlohmann::json title;
    std::string cleaned;
  };
  const std::string three_bytes = "\u20ac";  // three bytes in UTF-8
  // 60 signs make 180 bytes. They pass the limit of 60 characters that cuts the row of x, yet only
  // 53 are kept, 159 bytes: the length in bytes is limited too, and the cut falls between
  // characters, never inside one.
  std::string sixty_euros;
  for (int i = 0; i < 60; ++i) sixty_euros += three_bytes;
  // Each character that is unfit for a file name, control characters included, becomes one dash.
  // Dots and blanks are stripped from the end only, in any mixture, so a title of nothing else
  // becomes empty. A title that is not a string counts as empty.
  const std::vector<Case> cases{
      {"Case: 12/2024", "Case- 12-2024"},
      {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
      {"tab\there\u0085next\u007f", "tab-here-next-"},
      {"", ""},
      {42, ""},
      {nullptr, ""},
      {std::string(61, 'x'), std::string(60, 'x')},
      {sixty_euros, sixty_euros.substr(0, 53 * 3)},
      {"Ends in dots...", "Ends in dots"},
      {"Dot, blank, dot. .", "Dot, blank, dot"},
      {"trailing blanks   ", "trailing blanks"},
      {" . . ", ""},
      {"  leading blanks kept", "  leading blanks kept"},
      {"CON", "CON"},
      {"Caf\u00e9 \U0001F680", "Caf\u00e9 \U0001F680"},
  };
  for (const auto& c : cases) {
    nlohmann::json document = {{"graph", {{"title", c.title}}}};
    EXPECT_EQ(backup::cleaned_title(document), c.cleaned) << c.title.dump();
  }
  // A document that is not even an object gives an empty title as well.
  EXPECT_EQ(backup::cleaned_title(nlohmann::json::array()), "");
  // An empty title leaves the fixed parts around it unchanged, so the name still starts with
  // "Graph-".
  EXPECT_EQ(backup::folder_name("", "AbC123"), "Graph- - Editable-AbC123");
  EXPECT_EQ(backup::folder_name("Case- 1", "xyz789"), "Graph-Case- 1 - Editable-xyz789");
}

TEST_F(BackupTest, ACancelAtAnyCancelPointEndsTheBackupAndLeavesNothing) {
  // The cancel flag set at a report: the next cancel point ends the backup.
  const std::vector<std::function<bool(const Progress&)>> moments{
      [](const Progress& p) { return p.file == "Preparing backup\u2026"; },
      [](const Progress& p) { return p.file == "assets/a.bin" && !p.finishing; },  // the first file is copied
      [](const Progress& p) { return p.finishing; },                               // verification has begun
      [](const Progress& p) { return p.committing; },                              // the last cancel point follows
  };
  // Two files, so that a cancel at a report on the first one comes while the second is still to be
  // copied.
  project.attach("assets/a.bin", pattern_bytes(1024 * 1024, 3));
  project.attach("assets/b.bin", pattern_bytes(1024 * 1024, 4));
  for (std::size_t i = 0; i < moments.size(); ++i) {
    // The Reports object serves all rounds; a cancel flag left set by the round before would end
    // this one before its first report.
    reports.seen.clear();
    reports.cancel = false;
    reports.on_report = [&](const Progress& p, Reports& r) {
      if (moments[i](p)) r.cancel = true;
    };
    auto written = write();
    ASSERT_FALSE(written) << "moment " << i;
    EXPECT_EQ(written.error(), "Export cancelled.") << "moment " << i;
    // The folder begun by the cancelled backup must be gone, whichever stage it had reached.
    EXPECT_TRUE(fs::is_empty(chosen)) << "moment " << i;
  }

  reports.seen.clear();
  // The stored function refers to the loop's variables, which no longer exist here.
  reports.on_report = nullptr;
  reports.cancel = true;  // set before the writer starts (a cancel during the folder dialog)
  auto written = write();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Export cancelled.");
  EXPECT_TRUE(reports.seen.empty());
  EXPECT_TRUE(fs::is_empty(chosen));
}

// Tries a file that grows, from 12 bytes to 14, and one that shrinks to 5. The rewrite happens at
// the opening report, before any report on a file.
TEST_F(BackupTest, AStoredFileThatChangesSizeDuringTheBackupFailsIt) {
  const auto id = project.attach("assets/a.bin", "twelve bytes");
  for (const std::string replacement : {"thirteen bytes", "short"}) {
    // Puts the 12 bytes back, since the round before left its replacement in place.
    write_file(project.stored(id), "twelve bytes");
    reports.on_report = [&](const Progress& p, Reports&) {
      if (p.file == "Preparing backup\u2026") write_file(project.stored(id), replacement);
    };
    auto written = write();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Attachment changed during backup: assets/a.bin");
    EXPECT_TRUE(fs::is_empty(chosen));
  }
}

// Both texts are 16 bytes long, so a check of the length alone would let the altered copy pass;
// only comparing the content finds it.
TEST_F(BackupTest, ACopyThatDoesNotReadBackAsWrittenFailsTheVerification) {
  project.attach("assets/a.bin", "original content");
  reports.on_report = [&](const Progress& p, Reports&) {
    if (p.finishing) {  // the copy is altered, keeping its length, before it is read back
      // The folder's name ends in characters not known beforehand, so it is found by listing
      // chosen, which holds nothing else.
      for (const auto& entry : fs::directory_iterator(chosen)) write_file(entry.path() / "assets/a.bin", "ORIGINAL content");
    }
  };
  auto written = write();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Backup verification failed: assets/a.bin");
  EXPECT_TRUE(fs::is_empty(chosen));
}

TEST_F(BackupTest, RefusalsNameTheirCauseAndCreateNothing) {
  // The cases use this id on the projects built in the loop, so a new Project has to give its
  // first attachment the same id.
  const auto id = project.attach("assets/a.bin", "content");
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::string message;
  };
  // Each arrange spoils one thing and runs on the project and folder current at that moment. The
  // unknown id is set in the attachment and in the node that refers to it, which keeps the
  // document consistent, so that the missing record entry is what gets refused. The link points to
  // nothing, yet the message must be about the link and not about a missing file.
  const std::vector<Case> cases{
      {"invalid document", [&] { project.document()["nodes"][0]["typeId"] = "nobody"; }, "Missing item type."},
      {"stored file not in the record", [&] { project.document()["attachments"][0]["id"] = "unknown"; project.document()["nodes"][0]["attachmentIds"] = {"unknown"}; },
       "Missing committed attachment."},
      {"stored file missing", [&] { fs::remove(project.stored(id)); }, "No such file or directory (os error 2)"},
      {"stored file a link", [&] { fs::remove(project.stored(id)); fs::create_symlink(temp / "elsewhere", project.stored(id)); },
       "Symbolic links are not accepted in projects."},
      {"chosen folder missing", [&] { fs::remove(chosen); }, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    // A new directory, project and chosen folder for every case, as arrange damages one of them.
    // They must be in place before arrange runs.
    TempDir scratch;
    project = Project(scratch / "project");
    project.attach("assets/a.bin", "content");
    chosen = scratch / "chosen";
    fs::create_directories(chosen);
    c.arrange();
    auto written = write();
    ASSERT_FALSE(written) << c.what;
    EXPECT_EQ(written.error(), c.message) << c.what;
    // The last case removes the folder itself, and is_empty throws on a path that does not exist.
    if (fs::exists(chosen)) {
      EXPECT_TRUE(fs::is_empty(chosen)) << c.what;
    }
  }
}

// The backup's path is reported through the target, not through the link the user chose.
TEST_F(BackupTest, AChosenFolderGivenThroughALinkGetsTheBackupInItsTarget) {
  const auto target = temp / "real-target";
  fs::create_directories(target);
  fs::create_symlink(target, temp / "link");
  chosen = temp / "link";
  auto written = write();
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->parent_path(), fs::canonical(target));
  EXPECT_TRUE(fs::exists(target / written->filename() / "graph.json"));
}

TEST_F(BackupTest, AFullOrReadOnlyDiskGivesTheSystemsMessageAndLeavesNothing) {
  const Mount full(temp / "full", "size=1m", false);
  if (!full) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
  const Mount read_only(temp / "read-only", "size=1m", true);
  project.attach("assets/a.bin", pattern_bytes(512 * 1024, 1));
  // 512 KiB and 1024 KiB make 1536 KiB, more than the 1 MiB mount holds, so space runs out during
  // the copying at the latest.
  project.attach("assets/b.bin", pattern_bytes(1024 * 1024, 2));

  // The message names the folder that could not be written.
  chosen = full.path();
  auto written = write();
  ASSERT_FALSE(written);
  const std::string named = "No space left on device (os error 28) at path \"" + full.path().string() +
                            "/Graph-Fixture graph - Editable-";
  // The 7 characters after the prefix are the six-character suffix and the closing quote, so the
  // message names the backup folder itself and not a file inside it.
  EXPECT_TRUE(written.error().starts_with(named) && written.error().size() == named.size() + 7 &&
              written.error().ends_with("\""))
      << written.error();
  EXPECT_TRUE(fs::is_empty(full.path()));
  
  // This mount can fail separately from the first; its half of the test then does not run.
  if (read_only) {
    chosen = read_only.path();
    written = write();
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("Read-only file system (os error 30) at path \"" + read_only.path().string() +
                                            "/Graph-Fixture graph - Editable-"))
        << written.error();
    EXPECT_TRUE(fs::is_empty(read_only.path()));
  }
}

}  // namespace
}  // namespace export_test
