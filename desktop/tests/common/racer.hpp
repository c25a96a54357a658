#pragma once
// A racer for tests of code that checks a path and then opens it: a thread that keeps exchanging
// pairs of entries (renameat2 with RENAME_EXCHANGE, so each name always names something), for
// example a file of a graph folder with a link to a file outside it, or with a FIFO. And a watch
// that runs pieces of work on their own threads and reports any that does not finish in time,
// getting them unstuck afterwards so that a test that found a hang still ends.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class Racer {
 public:
  // Starts exchanging each pair again and again, one pair after the other.
  explicit Racer(std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs);
  ~Racer();
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

  // Stops and puts every pair back as it was; answers how many exchanges were made.
  std::size_t stop();
  // Whether exchanges are happening (the first one of every pair succeeded).
  bool racing() const { return exchanges_.load() > 0 && error_.load() == 0; }
  int error() const { return error_.load(); }

 private:
  void run();
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs_;
  std::vector<bool> swapped_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> exchanges_{0};
  std::atomic<int> error_{0};
  std::thread thread_;
};

// What the racer exchanges an entry with: a link to something elsewhere, or a FIFO.
enum class Swap { links, fifos };

// Makes `name`, what the racer puts in an entry's place: a link to `elsewhere`, or a FIFO, which is
// added to `fifos` (for release_fifo_readers). Answers `name`.
std::filesystem::path spare(const std::filesystem::path& name, Swap swap, const std::filesystem::path& elsewhere,
                            std::vector<std::filesystem::path>& fifos);

// Opens every FIFO among the paths for writing and closes it again, which lets an open that waits
// for a writer return (and its read then see the end of the file).
void release_fifo_readers(const std::vector<std::filesystem::path>& paths);

// Runs each task in a loop on its own thread until `rounds` rounds of the first task are done, and
// watches that every single round of every task ends within `limit`. Answers nothing when all went
// well, else what got stuck; a stuck round is released with release_fifo_readers(`fifos`) so that
// the threads can be joined.
std::string run_watched(const std::vector<std::function<void()>>& tasks, std::size_t rounds,
                        std::chrono::seconds limit, const std::vector<std::filesystem::path>& fifos);

}  // namespace test_support
