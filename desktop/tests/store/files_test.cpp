// The file primitives: compact sorted JSON written atomically with owner-only permissions, the
// size-limited reader, the resolver of stored paths and the checked copy.
#include <sys/stat.h>
#include <unistd.h>

#include <locale>

#include <gtest/gtest.h>

#include "store/files.hpp"
#include "support.hpp"

using namespace store_test;
using store::Record;

namespace {

// Builds valid JSON of exactly size bytes: the object takes 7 and trailing spaces, which JSON
// permits, fill the rest. The size must be at least 7, because the subtraction is unsigned and a
// smaller one would wrap round to a huge count.
std::string padded_json(std::size_t size) {
  std::string text = "{\"a\":1}";
  text.append(size - text.size(), ' ');
  return text;
}

// Matches on the prefix alone, since the rest of a temporary's name is not known to the tests.
bool has_temporary(const fs::path& folder) {
  for (const auto& name : entries(folder)) {
    if (name.starts_with(".tmp")) return true;
  }
  return false;
}

}  // namespace

TEST(AtomicJson, WritesCompactSortedJsonOwnerOnlyWithoutNewline) {
  TempDir dir;
  nlohmann::json value = nlohmann::json::object();
  // Keys go in as b before a and y before x; the expected text has them sorted at both levels.
  value["b"] = {{"y", 1}, {"x", "quote \" backslash \\ tab \t é / <"}};
  value["a"] = nlohmann::json::array({1, nullptr, true});
  must(store::atomic_json(dir / "value.json", value));

  // This also pins the escaping: quote, backslash and tab are escaped, while é, / and < pass
  // through as they are.
  EXPECT_EQ(read_file(dir / "value.json"),
            "{\"a\":[1,null,true],\"b\":{\"x\":\"quote \\\" backslash \\\\ tab \\t é / <\",\"y\":1}}");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "value.json").c_str(), &info), 0);
  // st_mode carries the file type as well, so the mask keeps just the permission bits; 0600 is
  // read and write for the owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(has_temporary(dir.path()));
}

TEST(AtomicJson, WritesRecordKeysInRevisionGraphFilesOrder) {
  TempDir dir;
  // At the top level the order is fixed and not alphabetical, or files would come first. Inside
  // graph and files the keys are sorted, so z, a is written as a, z.
  Record record{7, store::share({{"z", 1}, {"a", 2}}), {{"b-id", "objects/2"}, {"a-id", "objects/1"}}};
  must(store::atomic_json(dir / "current.json", record));
  EXPECT_EQ(read_file(dir / "current.json"),
            "{\"revision\":7,\"graph\":{\"a\":2,\"z\":1},\"files\":{\"a-id\":\"objects/1\",\"b-id\":\"objects/2\"}}");
  // The written record reads back as the same record.
  auto back = must(store::read_json_limited(dir / "current.json", store::record_limit));
  EXPECT_EQ(must(store::record_from_json(back)), record);
}

TEST(AtomicJson, NumbersIgnoreTheGlobalLocale) {
  // A program-wide locale that groups digits must not leak into the record's revision.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The character \3 means groups of three digits: a stream that picked up this locale would
    // print 1234567 as 1,234,567, which is no longer a JSON number.
    std::string do_grouping() const override { return "\3"; }
  };
  TempDir dir;
  // The locale object takes ownership of the facet, so the bare new needs no delete. The call
  // returns the previous global locale, kept for the way back.
  auto saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  auto written = store::atomic_json(dir / "current.json", Record{1234567, store::share({{"n", 1234.5}}), {}});
  // Restored before the result is looked at, so that a failed write cannot leave the grouping
  // locale active for later tests.
  std::locale::global(saved);
  must(written);
  EXPECT_EQ(read_file(dir / "current.json"), "{\"revision\":1234567,\"graph\":{\"n\":1234.5},\"files\":{}}");
}

TEST(AtomicJson, ReplacesTheTargetWhole) {
  TempDir dir;
  // The old content is far longer than the 21 bytes that replace it; writing over it in place
  // without truncating would leave a tail of x behind.
  write_file(dir / "settings.json", std::string(4096, 'x'));
  must(store::atomic_json(dir / "settings.json", nlohmann::json{{"activeGraphId", "g"}}));
  EXPECT_EQ(read_file(dir / "settings.json"), "{\"activeGraphId\":\"g\"}");
}

TEST(AtomicJson, FailuresLeaveNoTemporaryAndNoChangedTarget) {
  TempDir dir;
  // Neither an empty path nor the root names an entry inside a folder, so there is no place for
  // the temporary file.
  EXPECT_EQ(store::atomic_json("", nlohmann::json(1)).error(), "Missing parent directory.");
  EXPECT_EQ(store::atomic_json("/", nlohmann::json(1)).error(), "Missing parent directory.");

  // Temporary file creation in a folder that does not exist.
  auto missing = store::atomic_json(dir / "nowhere" / "x.json", nlohmann::json(1));
  ASSERT_FALSE(missing);
  // The expected prefix stops at .tmp inside the quoted path. It shows that the temporary is made
  // in the target's own folder, where a rename stays on one file system.
  EXPECT_TRUE(missing.error().starts_with("No such file or directory (os error 2) at path \"" +
                                          (dir / "nowhere" / ".tmp").string()))
      << missing.error();

  // The rename cannot replace a folder that holds something.
  fs::create_directories(dir / "busy" / "inside");
  auto persist = store::atomic_json(dir / "busy", nlohmann::json(1));
  ASSERT_FALSE(persist);
  EXPECT_EQ(persist.error(), "failed to persist temporary file: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));

  // Text the serialiser refuses (not UTF-8) fails the write, not the program.
  write_file(dir / "kept.json", "{\"old\":true}");
  // The bytes 0xff and 0xfe occur in no UTF-8 text, so the failure comes from serialising and the
  // old target must survive it.
  auto bad = store::atomic_json(dir / "kept.json", nlohmann::json(std::string("\xff\xfe")));
  ASSERT_FALSE(bad);
  EXPECT_EQ(read_file(dir / "kept.json"), "{\"old\":true}");
  // Both busy and kept.json have dir as their parent, so this one look covers the failed rename
  // and the refused text.
  EXPECT_FALSE(has_temporary(dir.path()));
}

// On POSIX systems a renamed entry is sure to survive a power loss only once its folder has been
// synced too, so a failure to do so has to reach the caller.
TEST(SyncDirectory, FlushesAFolderAndReportsAMissingOne) {
  TempDir dir;
  EXPECT_TRUE(store::sync_directory(dir.path()));
  EXPECT_EQ(store::sync_directory(dir / "missing").error(), "No such file or directory (os error 2)");
}

TEST(ReadJsonLimited, TheLimitIsInclusive) {
  TempDir dir;
  // Both files hold the same valid object and differ by one space, so nothing but the size can
  // decide. Padding counts towards the limit.
  write_file(dir / "exact.json", padded_json(store::metadata_limit));
  write_file(dir / "over.json", padded_json(store::metadata_limit + 1));
  EXPECT_EQ(must(store::read_json_limited(dir / "exact.json", store::metadata_limit)), nlohmann::json({{"a", 1}}));
  EXPECT_EQ(store::read_json_limited(dir / "over.json", store::metadata_limit).error(),
            "JSON exceeds the metadata size limit.");
}

TEST(ReadJsonLimited, ReportsMissingFilesSyntaxAndNesting) {
  TempDir dir;
  EXPECT_EQ(store::read_json_limited(dir / "none.json", 100).error(), "No such file or directory (os error 2)");

  // The colon is missing after "b", on the third line. The check below fixes the line but leaves
  // the column open.
  write_file(dir / "broken.json", "{\n  \"a\": 1,\n  \"b\" 2\n}");
  auto broken = store::read_json_limited(dir / "broken.json", 100);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("parse error at line 3, column ")) << broken.error();

  // Deeply nested input is refused instead of recursing through the stack later.
  write_file(dir / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
  auto deep = store::read_json_limited(dir / "deep.json", store::metadata_limit);
  ASSERT_FALSE(deep);
  // Each bracket takes one column, so the refusal comes at the 129th of 100000 opening brackets,
  // long before the end of the input.
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
  // Brackets inside strings do not count.
  write_file(dir / "strings.json", "[\"" + std::string(1000, '[') + "\\\"\"]");
  // The string ends in an escaped quote followed by the real one. A scanner that took the escaped
  // quote for the end would lose track of what is inside the string.
  EXPECT_TRUE(store::read_json_limited(dir / "strings.json", store::metadata_limit));
}

TEST(ContainedFile, ResolvesARegularFileInsideTheFolder) {
  TempDir dir;
  fs::create_directories(dir / "project" / "objects");
  write_file(dir / "project" / "objects" / "a", "x");
  auto resolved = must(store::contained_file(dir / "project", "objects/a"));
  // The result is the canonical path, with links above the project folder resolved, which is why
  // the alias below must give the same one.
  EXPECT_EQ(resolved, fs::canonical(dir / "project" / "objects" / "a"));

  // The folder itself may be reached through a link.
  fs::create_directory_symlink(dir / "project", dir / "alias");
  EXPECT_EQ(must(store::contained_file(dir / "alias", "objects/a")), resolved);
}

TEST(ContainedFile, RefusesUnsafeSegments) {
  TempDir dir;
  fs::create_directories(dir / "project" / "objects");
  write_file(dir / "project" / "objects" / "a", "x");
  // This file exists, so "../secret" is refused for its form and not because nothing is found
  // there. The same holds for "objects/../objects/a".
  write_file(dir / "secret", "x");
  // The explicit length of 11 keeps the NUL byte and the b after it; without it the string would
  // end as "objects/a", which is a valid path to an existing file.
  for (const std::string& relative : std::vector<std::string>{"", "objects/", "/objects/a", "objects//a", "objects/../objects/a", "./objects/a", "objects/./a",
        "objects/..", "..", "../secret", "objects/a:b", "objects\\a", "c:/x", std::string("objects/a\0b", 11)}) {
    EXPECT_EQ(store::contained_file(dir / "project", relative).error(), "Unsafe managed path.") << relative;
  }
}

TEST(ContainedFile, RefusesLinksFoldersAndMissingFiles) {
  TempDir dir;
  auto project = dir / "project";
  fs::create_directories(project / "real");
  fs::create_directories(project / "objects" / "folder");
  write_file(project / "real" / "a", "x");
  write_file(dir / "outside", "x");

  // A link below the folder is refused even when it points inside.
  fs::create_directory_symlink(project / "real", project / "linked");
  // Here the link is a folder in the middle of the path and the last segment is a real file, so
  // checking the last segment alone would not be enough.
  EXPECT_EQ(store::contained_file(project, "linked/a").error(), "Symbolic links are not accepted in projects.");
  fs::create_symlink(project / "real" / "a", project / "objects" / "inner");
  EXPECT_EQ(store::contained_file(project, "objects/inner").error(),
            "Symbolic links are not accepted in projects.");
  fs::create_symlink(dir / "outside", project / "objects" / "outer");
  EXPECT_EQ(store::contained_file(project, "objects/outer").error(),
            "Symbolic links are not accepted in projects.");

  // No link is involved, so this reaches the later check that the entry is a regular file.
  EXPECT_EQ(store::contained_file(project, "objects/folder").error(),
            "File escapes its project or is not a regular file.");
  EXPECT_EQ(store::contained_file(project, "objects/missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(store::contained_file(dir / "nothing", "objects/a").error(), "No such file or directory (os error 2)");
  // A segment below a regular file gives the system's own error, distinct from that of a missing
  // entry.
  EXPECT_EQ(store::contained_file(project, "real/a/deeper").error(), "Not a directory (os error 20)");
}

TEST(CopyFile, CopiesAndSyncsANewFile) {
  TempDir dir;
  std::string bytes(3 << 20, '\0');
  // Byte i holds i * 7 modulo 256, for example 259 - 256 = 3 at i = 37. All 256 values occur, zero
  // and line ends among them, so a copy that treated the content as text would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_file(dir / "source", bytes);
  EXPECT_EQ(must(store::copy_file(dir / "source", dir / "target")), bytes.size());
  EXPECT_EQ(read_file(dir / "target"), bytes);
}

TEST(CopyFile, RefusesAnExistingTargetAndAMissingSource) {
  TempDir dir;
  write_file(dir / "source", "new");
  write_file(dir / "target", "old");
  // The target must be new: the copy refuses to overwrite, and the old bytes are checked to be
  // intact.
  EXPECT_EQ(store::copy_file(dir / "source", dir / "target").error(), "File exists (os error 17)");
  EXPECT_EQ(read_file(dir / "target"), "old");
  EXPECT_EQ(store::copy_file(dir / "missing", dir / "other").error(), "No such file or directory (os error 2)");
  // A failed copy must not leave an empty target, which would make a later attempt fail with "File
  // exists".
  EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(CopyFile, NoticesASourceWhoseSizeDoesNotMatchItsBytes) {
  // The kernel reports size 0 for this file but hands out its text: the copy sees more bytes than
  // the size it started with, as with a file that grows while it is copied.
  TempDir dir;
  // Relies on a Linux /proc.
  EXPECT_EQ(store::copy_file("/proc/self/status", dir / "target").error(),
            "Source changed while being copied. Import again.");
}
