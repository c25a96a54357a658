// A process killed at any moment while saving never leaves a graph that cannot be read: a child
// saves in a loop and reports every acknowledged revision through a pipe; it is killed with SIGKILL
// at a random moment, and a fresh Store must then list the graph as readable and open (or recover)
// it at the acknowledged revision or a later one, with the document that belongs to that revision.
// Opening the library also clears what the killed save was writing: no temporary file stays.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

constexpr int kills = 80;
constexpr const char* graph = "graph-crash";

// The document saved as a given revision says which revision it is, so a record whose number and
// content disagree is caught.
nlohmann::json document_for(std::uint64_t revision) {
  auto document = make_graph(graph, "Crash test");
  std::string description = std::to_string(revision);
  description.append(" ").append(256 * 1024, 'c');
  document["graph"]["description"] = description;
  document["graph"]["updatedAt"] = "2024-01-01T00:00:00.000Z";
  for (int i = 0; i < 200; ++i) {
    std::string id = "n";
    id += std::to_string(i);
    document["nodes"].push_back({{"id", id}, {"typeId", "person"}, {"label", "Node"},
                                 {"notes", std::to_string(revision)}, {"properties", nlohmann::json::object()},
                                 {"attachmentIds", nlohmann::json::array()}});
  }
  return document;
}

[[noreturn]] void save_forever(const fs::path& root, int channel) {
  auto library = Store::open_library(root);
  if (!library) ::_exit(3);
  auto opened = library->open(graph);
  if (!opened) ::_exit(4);
  auto revision = opened->revision;
  while (true) {
    auto saved = library->save(document_for(revision + 1), opened->session, revision, {});
    if (!saved) ::_exit(5);
    revision = saved->revision;
    if (::write(channel, &revision, sizeof revision) != sizeof revision) ::_exit(6);
  }
}

std::string description_revision(const nlohmann::json& document) {
  auto text = document["graph"]["description"].get<std::string>();
  return text.substr(0, text.find(' '));
}

// Reads one acknowledged revision; false once the child is gone.
bool read_ack(int channel, std::uint64_t& revision) {
  return ::read(channel, &revision, sizeof revision) == sizeof revision;
}

}  // namespace

TEST(Crash, AKilledSaveNeverLeavesAnUnreadableGraph) {
  TempDir root;
  {
    auto library = must(Store::open_library(root.path()));
    must(library.save(document_for(1), std::nullopt, std::nullopt, {}));
  }
  auto seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  using Clock = std::chrono::steady_clock;
  // How long one save takes here; measured by the first round, so the kills spread over whole
  // saves on fast and slow machines alike.
  Clock::duration save_time{};

  std::uint64_t acknowledged = 1;
  int recoveries = 0, kills_after_acks = 0, kills_between_records = 0, kills_inside_writes = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      save_forever(root.path(), channel[1]);
    }
    ::close(channel[1]);

    std::vector<std::uint64_t> acks;
    std::uint64_t revision = 0;
    if (round == 0) {
      // Calibration: the time of five saves in a row.
      ASSERT_TRUE(read_ack(channel[0], revision));
      acks.push_back(revision);
      auto start = Clock::now();
      for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(read_ack(channel[0], revision));
        acks.push_back(revision);
      }
      save_time = (Clock::now() - start) / 5;
    } else if (round % 8 == 0) {
      // Now and then a kill that may land while the child is still starting or opening.
      std::uniform_int_distribution<Clock::rep> delay(0, 3 * save_time.count());
      std::this_thread::sleep_for(Clock::duration(delay(random)));
    } else {
      // Otherwise anywhere within the next saves after the first acknowledgement.
      ASSERT_TRUE(read_ack(channel[0], revision));
      acks.push_back(revision);
      std::uniform_int_distribution<Clock::rep> delay(0, 2 * save_time.count());
      std::this_thread::sleep_for(Clock::duration(delay(random)));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child ended by itself with status " << WEXITSTATUS(status);
    while (read_ack(channel[0], revision)) acks.push_back(revision);
    ::close(channel[0]);
    for (auto ack : acks) {
      ASSERT_GT(ack, acknowledged);
      acknowledged = ack;
    }
    if (!acks.empty()) ++kills_after_acks;

    // A temporary file left over from a write that was cut short (never read, never listed), which
    // the next opening of the library removes.
    auto folder = Store::directory(root.path(), graph);
    if (std::ranges::any_of(entries(folder), [](const std::string& name) { return name.starts_with(".tmp"); })) {
      ++kills_inside_writes;
    }
    auto library = must(Store::open_library(root.path()));
    for (const fs::path& place : {root.path(), root / "projects", folder}) {
      for (const auto& name : entries(place)) {
        ASSERT_FALSE(name.starts_with(".tmp") || name.starts_with(".create-")) << (place / name);
      }
    }
    auto list = must(library.list());
    ASSERT_EQ(list.size(), 1u) << list.dump();
    ASSERT_EQ(list[0]["id"], graph) << list.dump();

    auto opened = library.open(graph);
    if (!opened) {
      ASSERT_EQ(list[0]["recovery"], true) << opened.error();
      auto candidate = must(library.recovery_candidate(graph));
      opened = library.recover(graph, candidate);
      ASSERT_TRUE(opened) << opened.error();
      ++recoveries;
    } else {
      ASSERT_EQ(list[0]["recovery"], false);
    }
    ASSERT_GE(opened->revision, acknowledged);
    // At most the save in flight landed: one past the last acknowledgement (recovery adds one more).
    ASSERT_LE(opened->revision, acknowledged + 2);
    if (!opened->recovery) {
      ASSERT_EQ(description_revision(*opened->graph), std::to_string(opened->revision));
    }
    // The previous record, when there is one, is readable too and not newer than the current one.
    if (fs::exists(folder / "previous.json")) {
      auto previous = library.record_file(folder, "previous.json");
      ASSERT_TRUE(previous) << previous.error();
      ASSERT_LE(previous->revision, opened->revision);
      if (previous->revision == opened->revision) ++kills_between_records;
    }
    acknowledged = opened->revision;
  }
  EXPECT_GT(kills_after_acks, kills / 2);
  RecordProperty("kills_after_acknowledgements", kills_after_acks);
  RecordProperty("recoveries", recoveries);
  RecordProperty("kills_between_the_two_records", kills_between_records);
  RecordProperty("kills_inside_a_write", kills_inside_writes);
  RecordProperty("last_revision", std::to_string(acknowledged));
}
