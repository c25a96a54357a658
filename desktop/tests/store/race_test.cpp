// Files that change hands while the library reads them: a picked file, or a record file of the
// library itself, exchanged again and again with a link to a file elsewhere or with a FIFO. The
// library never copies or reads the file the link leads to, never waits on the FIFO, and keeps
// answering; the primitives refuse what is not a regular file at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "app/guarded.hpp"
#include "racer.hpp"
#include "store/internal.hpp"
#include "support.hpp"

using test_support::spare;
using test_support::Swap;
using namespace store_test;

namespace {

constexpr auto kLimit = std::chrono::seconds(30);  // generous on a loaded machine
constexpr std::size_t kRounds = 300;
const std::string kSecret = "SECRET bytes of a file elsewhere";
const std::string kPicked = "the picked file's own bytes";

template <class T>
std::string message(const std::expected<T, std::string>& result) {
  return result ? std::string("(succeeded)") : result.error();
}

void race_picks(Swap swap) {
  TempDir root, scratch;
  app::Guarded<store::Store> library(must(store::Store::open_library(root / "library")));
  const auto session = must(library.lock().value()->save(make_graph("g1"), std::nullopt, std::nullopt, {})).session;
  write_file(scratch / "secret.bin", kSecret);
  const auto picked = scratch / "picked.bin";
  write_file(picked, kPicked);
  std::vector<fs::path> fifos{picked};
  test_support::Racer racer({{picked, spare(scratch / "spare", swap, scratch / "secret.bin", fifos)}});

  std::atomic<std::size_t> copied{0};
  const auto pick_once = [&] {
    auto locked = must(library.lock());
    auto assets = locked->ingest(session, {picked});
    if (!assets) {
      EXPECT_EQ(assets.error(), "Select regular files, without symbolic links.");
      return;
    }
    copied.fetch_add(1);
    const auto stored = read_file(must(locked->asset(session, assets->at(0).token)).path);
    EXPECT_NE(stored, kSecret) << "a file the link led to was copied";
    EXPECT_EQ(stored, kPicked);
  };
  const auto list_once = [&] { EXPECT_TRUE(must(library.lock())->list()); };
  const auto stuck = test_support::run_watched({pick_once, list_once}, kRounds, kLimit, fifos);
  racer.stop();
  EXPECT_EQ(racer.error(), 0);
  EXPECT_EQ(stuck, "") << "a pick or the listing waited; picks copied so far: " << copied;
}

// The library's own current.json exchanged with a link to another project's record, or with a
// FIFO, while the library is listed and the project opened.
void race_records(Swap swap) {
  TempDir root, scratch;
  app::Guarded<store::Store> library(must(store::Store::open_library(root / "library")));
  const auto folder = library.lock().value()->directory("g1");
  {
    auto locked = must(library.lock());
    must(locked->save(make_graph("g1", "Own title"), std::nullopt, std::nullopt, {}));
    // A readable record of the same graph under another title, outside the project.
    auto other = make_graph("g1", "Title from elsewhere");
    must(store::internal::atomic_record(scratch / "elsewhere.json", 1, other, {}));
  }
  std::vector<fs::path> fifos{folder / "current.json"};
  test_support::Racer racer(
      {{folder / "current.json", spare(scratch / "spare", swap, scratch / "elsewhere.json", fifos)}});

  const auto list_once = [&] {
    auto locked = must(library.lock());
    auto listed = must(locked->list());
    for (const auto& entry : listed) EXPECT_NE(entry["title"], "Title from elsewhere");
  };
  const auto open_once = [&] {
    auto locked = must(library.lock());
    if (auto opened = locked->open("g1")) {
      EXPECT_EQ((*opened->graph)["graph"]["title"], "Own title");
    }
  };
  const auto stuck = test_support::run_watched({list_once, open_once}, kRounds, kLimit, fifos);
  racer.stop();
  EXPECT_EQ(racer.error(), 0);
  EXPECT_EQ(stuck, "") << "the listing or an opening waited";
}

}  // namespace

TEST(PickRace, LinksSwappedInForAPickedFileNeverBringTheirTargetIn) { race_picks(Swap::links); }
TEST(PickRace, FifosSwappedInForAPickedFileNeverHoldTheLibrary) { race_picks(Swap::fifos); }
TEST(RecordRace, LinksSwappedInForARecordAreNeverRead) { race_records(Swap::links); }
TEST(RecordRace, FifosSwappedInForARecordNeverHoldTheLibrary) { race_records(Swap::fifos); }

// Reading or copying by path refuses at once what is not a regular file; a FIFO with no writer
// would otherwise keep the open waiting for ever.
TEST(SpecialFiles, ReadingAndCopyingByPathRefuseFifosAndDevicesAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string special = "File escapes its project or is not a regular file.";
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"read_json_limited on a FIFO",
       [&] { return message(store::read_json_limited(dir / "fifo", 100)); }, special},
      {"read_json_limited on the null device",
       [&] { return message(store::read_json_limited("/dev/null", 100)); }, special},
      {"copy_file from a FIFO",
       [&] { return message(store::copy_file(dir / "fifo", dir / "copy-1")); }, special},
      {"copy_file from the null device",
       [&] { return message(store::copy_file("/dev/null", dir / "copy-2")); }, special},
      {"open_contained of a FIFO",
       [&] { return message(store::open_contained(dir.path(), "fifo")); }, special},
      {"sync_directory on a FIFO",
       [&] { return message(store::sync_directory(dir / "fifo")); }, "Not a directory (os error 20)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto answer = std::async(std::launch::async, row.run);
    if (answer.wait_for(kLimit) != std::future_status::ready) {
      ADD_FAILURE() << "waited on a special file";
      while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        test_support::release_fifo_readers({dir / "fifo"});
      }
    }
    EXPECT_EQ(answer.get(), row.expected);
  }
  EXPECT_FALSE(fs::exists(dir / "copy-1"));
  EXPECT_FALSE(fs::exists(dir / "copy-2"));
}
