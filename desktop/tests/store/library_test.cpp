// The library root: its single-instance lock, project folder names and the checks of a revision
// record read from disk.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// runs with the environment of this process.
extern char** environ;

namespace {

constexpr const char* already_open = "This project library is already open in another Vantrel Graph instance.";

// Writes a record by hand into the project folder of the given id (creating the folder).
fs::path put_record(const Store& library, const std::string& id, const std::string& name, const std::string& text) {
  // No record check runs here, so the text may be malformed on purpose. The folder follows from
  // the id alone and need not belong to a saved graph.
  auto folder = library.directory(id);
  fs::create_directories(folder / "objects");
  write_file(folder / name, text);
  return folder;
}

// Puts the revision first by joining text, and one case of ChecksInOrder depends on that:
// {"revision": takes 12 characters, so position 12 is the first digit, and replacing that one
// character turns revision 1 into -1.
std::string record_text(std::uint64_t revision, const nlohmann::json& graph, const nlohmann::json& files) {
  return "{\"revision\":" + std::to_string(revision) + ",\"graph\":" + graph.dump() + ",\"files\":" + files.dump() + "}";
}

}  // namespace

TEST(Library, CreatesItsLayoutAndRefusesASecondInstanceFromAnotherProcess) {
  TempDir root;
  {
    // The block bounds the life of this Store. Its end releases the lock, and without that the
    // last opening in this test would be refused.
    auto library = must(Store::open_library(root / "nested" / "library"));
    EXPECT_TRUE(fs::is_directory(root / "nested" / "library" / "projects"));
    EXPECT_TRUE(fs::is_regular_file(root / "nested" / "library" / "library.lock"));
    must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
    auto before = read_file(library.directory("g1") / "current.json");

    // The rule is about separate processes, so the second opening runs in a child, and just its
    // answer comes back as a string.
    auto answer = in_child([&] {
      auto second = Store::open_library(root / "nested" / "library");
      return second ? std::string("opened") : second.error();
    });
    EXPECT_EQ(answer, already_open);
    EXPECT_EQ(read_file(library.directory("g1") / "current.json"), before);
    // The file is empty even while the library is open: holding the lock leaves nothing written in
    // it, so its presence alone says nothing about an open library.
    EXPECT_EQ(fs::file_size(root / "nested" / "library" / "library.lock"), 0u);
  }
  // The lock file stays on disk and is taken again once the first Store is gone.
  EXPECT_TRUE(fs::exists(root / "nested" / "library" / "library.lock"));
  EXPECT_TRUE(Store::open_library(root / "nested" / "library"));
}

TEST(Library, AProgramStartedFromThisOneDoesNotKeepTheLock) {
  TempDir root;
  pid_t sleeper = 0;
  {
    auto library = must(Store::open_library(root.path()));
    const char* argv[] = {"sleep", "30", nullptr};
    // A started program inherits the descriptors that are not marked close-on-exec, and an
    // inherited one could hold the lock after the Store is gone. The 30 seconds keep the child
    // alive past the reopening.
    ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  // This must happen while the child still runs, or the test would prove nothing. The result is
  // checked after the child has been killed and reaped, so a failure leaves no process behind.
  auto again = Store::open_library(root.path());
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_TRUE(again) << again.error();
}

TEST(Library, RefusesARootThatCannotHoldProjects) {
  TempDir root;
  write_file(root / "file", "x");
  EXPECT_EQ(Store::open_library(root / "file").error(), "Not a directory (os error 20)");
}

TEST(Library, ProjectFolderIsTheHexDigestOfTheId) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  EXPECT_EQ(library.directory("abc"),
            root / "projects" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Ids that differ only in case get separate folders, even on a file system that ignores case,
  // because the names are digests.
  EXPECT_NE(library.directory("Graph-1"), library.directory("graph-1"));
  // The name has 64 characters whatever the length of the id: 3 characters above, 23 here.
  EXPECT_EQ(library.directory("graph-builtin-orlanmere").filename().string().size(), 64u);
}

TEST(RecordFile, ReadsAValidRecordIgnoringExtraKeysAndAcceptsTheArrayForm) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto graph = make_graph("g1");
  // The keys stand in another order than the one save writes, with an unknown one among them;
  // reading goes by name.
  auto folder = put_record(library, "g1", "current.json",
                           "{\"extra\":[1,2],\"files\":{\"unused\":\"objects/none\"},\"graph\":" + graph.dump() +
                               ",\"revision\":3}");
  auto record = must(library.record_file(folder, "current.json"));
  EXPECT_EQ(record.revision, 3u);
  EXPECT_EQ(*record.graph, graph);
  EXPECT_EQ(record.files.at("unused"), "objects/none");  // not named by an attachment: kept, not tested

  // In the array form the position decides: revision, graph, files. The two-element array further
  // down lacks files and is refused, so that part is required here as well.
  write_file(folder / "previous.json", "[2," + graph.dump() + ",{}]");
  EXPECT_EQ(must(library.record_file(folder, "previous.json")).revision, 2u);
  write_file(folder / "previous.json", "[2," + graph.dump() + "]");
  EXPECT_FALSE(library.record_file(folder, "previous.json"));
}

TEST(RecordFile, ChecksInOrder) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto graph = make_graph("g1");
  auto with_file = graph;
  // The graph now names attachment a1, so the record's files must hold an entry for a1; the cases
  // from "missing entry" to "absent file" use this graph.
  add_attachment(with_file, "a1", "assets/a.bin");

  // The attachment cases get further step by step. "assets/a.bin" and "objects" fail as records,
  // since an entry has to name something under objects/. "objects/../current.json" starts
  // correctly and fails as a path. "objects/gone" passes both and fails on the disk.
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  } cases[] = {
      {"revision zero", record_text(0, graph, nlohmann::json::object()), "Project identity or revision mismatch."},
      {"other graph", record_text(1, make_graph("g2"), nlohmann::json::object()),
       "Project identity or revision mismatch."},
      {"invalid graph", record_text(1, {{"graph", {{"id", "g1"}}}}, nlohmann::json::object()), "Invalid graph: "},
      {"no files key", "{\"revision\":1,\"graph\":" + graph.dump() + "}", "missing field `files`"},
      {"negative revision", record_text(1, graph, nlohmann::json::object()).replace(12, 1, "-1"), "invalid type"},
      {"files not strings", record_text(1, graph, {{"a", 1}}), "invalid type"},
      {"missing entry", record_text(1, with_file, nlohmann::json::object()), "Committed attachment is missing."},
      {"assets entry", record_text(1, with_file, {{"a1", "assets/a.bin"}}), "Invalid managed attachment record."},
      {"short entry", record_text(1, with_file, {{"a1", "objects"}}), "Invalid managed attachment record."},
      {"climbing entry", record_text(1, with_file, {{"a1", "objects/../current.json"}}), "Unsafe managed path."},
      {"colon entry", record_text(1, with_file, {{"a1", "objects/c:x"}}), "Unsafe managed path."},
      {"absent file", record_text(1, with_file, {{"a1", "objects/gone"}}), "No such file or directory (os error 2)"},
      {"not json", "{\"revision\":1,", "parse error"},
  };
  for (const auto& c : cases) {
    auto folder = put_record(library, "g1", "current.json", c.text);
    auto result = library.record_file(folder, "current.json");
    // Stops at the first accepted record, because the next lines need an error to read.
    ASSERT_FALSE(result) << c.name;
    // The message may stand anywhere in the error, as some errors carry a position or details
    // around it.
    EXPECT_TRUE(result.error().starts_with(c.message) || result.error().find(c.message) != std::string::npos)
        << c.name << ": " << result.error();
  }
}

TEST(RecordFile, RefusesDeletedLinkedAndFileProjectFolders) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto folder = put_record(library, "g1", "current.json", record_text(1, make_graph("g1"), nlohmann::json::object()));
  write_file(folder / "previous.json", read_file(folder / "current.json"));
  // Shows that the record is good before anything is moved, so the refusals that follow come from
  // the folder and not from the content.
  ASSERT_TRUE(library.record_file(folder, "current.json"));

  // A project folder reached through a link is not a real folder, even when it points to one.
  auto moved = root / "elsewhere";
  fs::rename(folder, moved);
  fs::create_directory_symlink(moved, folder);
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "Invalid managed project directory.");
  // Removing a link takes away the link alone; the folder it points to stays in elsewhere and is
  // moved back further down.
  fs::remove(folder);
  write_file(folder, "not a folder");
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "Invalid managed project directory.");
  fs::remove(folder);
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "No such file or directory (os error 2)");
  fs::rename(moved, folder);

  // The record file itself as a link.
  fs::rename(folder / "current.json", folder / "real.json");
  // The link's target lies in the same folder and is a valid record, so it is refused for being a
  // link.
  fs::create_symlink(folder / "real.json", folder / "current.json");
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "Symbolic links are not accepted in projects.");

  // A tombstone wins over intact records.
  write_file(folder / "deleted.json", "{\"id\":\"g1\"}");
  // current.json is still a link at this point, yet the answer is the deletion: the tombstone is
  // looked for before the record file is judged.
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "This saved graph has been deleted.");
  EXPECT_EQ(library.record_file(folder, "previous.json").error(), "This saved graph has been deleted.");
}

TEST(RecordFile, AFolderMovedToAnotherDigestIsRefused) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  // The record stays valid in itself, but the digest of its graph id g1 no longer matches the
  // folder name, which is that of g2.
  fs::rename(library.directory("g1"), library.directory("g2"));
  EXPECT_EQ(library.record_file(library.directory("g2"), "current.json").error(),
            "Project identity or revision mismatch.");
}

TEST(RecordFile, ReadsARecordOfExactly32MiBAndRefusesOneByteMore) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  // A document of a few MiB padded with JSON white space up to the limit.
  auto graph = make_graph("g1");
  graph["graph"]["description"] = std::string(4 << 20, 'd');
  auto text = record_text(1, graph, nlohmann::json::object());
  // Trailing spaces bring the text to the limit without changing its meaning. The text must be
  // shorter than the limit beforehand, since the subtraction is unsigned.
  text.append(store::record_limit - text.size(), ' ');
  // 32 * 1024 * 1024 = 33554432, written out so that a change of record_limit is noticed.
  ASSERT_EQ(text.size(), 33554432u);
  auto folder = put_record(library, "g1", "current.json", text);
  EXPECT_EQ(*must(library.record_file(folder, "current.json")).graph, graph);

  text += ' ';
  write_file(folder / "current.json", text);
  EXPECT_EQ(library.record_file(folder, "current.json").error(), "JSON exceeds the metadata size limit.");
}
