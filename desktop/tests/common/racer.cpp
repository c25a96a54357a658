/*
 * Keeps pairs of directory entries trading places on a background thread, and runs tasks in loops
 * under a time limit. spare makes the link or FIFO to exchange a real entry with; FIFO names given
 * to run_watched reach release_fifo_readers, which wakes threads blocked on them. The racing
 * thread owns the swap flags until stop has joined it; stop then reads them to put the pairs back.
 */
#include "racer.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace test_support {

std::filesystem::path spare(const std::filesystem::path& name, Swap swap, const std::filesystem::path& elsewhere,
                            std::vector<std::filesystem::path>& fifos) {
  if (swap == Swap::links) {
    std::filesystem::create_symlink(elsewhere, name);
  } else {
    if (::mkfifo(name.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    fifos.push_back(name);
  }
  return name;
}
namespace fs = std::filesystem;

namespace {

bool exchange(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Racer::Racer(std::vector<std::pair<fs::path, fs::path>> pairs)
    : pairs_(std::move(pairs)), swapped_(pairs_.size(), false), thread_([this] { run(); }) {}

Racer::~Racer() { stop(); }

void Racer::run() {
  while (!stop_.load()) {
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      // A failure ends the thread for good; the flags still tell stop which pairs to put back.
      if (!exchange(pairs_[i].first, pairs_[i].second)) {
        error_.store(errno);
        return;
      }
      // Holds the parity of the exchanges: after 5 it is true and stop makes one more, after 6 it
      // is false and stop leaves the pair alone.
      swapped_[i] = !swapped_[i];
      exchanges_.fetch_add(1);
    }
  }
}

std::size_t Racer::stop() {
  stop_.store(true);
  // A later call, such as the destructor's, finds nothing to join and only answers the count. The
  // join comes before the loop because swapped_ is not atomic.
  if (thread_.joinable()) {
    thread_.join();
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (swapped_[i] && exchange(pairs_[i].first, pairs_[i].second)) swapped_[i] = false;
    }
  }
  return exchanges_.load();
}

void release_fifo_readers(const std::vector<fs::path>& paths) {
  for (const auto& path : paths) {
    struct stat info {};
    // lstat does not follow links, so a name that holds a link or regular file at this moment is
    // passed over; run_watched calls repeatedly.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) continue;
    // O_RDWR never waits on a FIFO; as a writer it wakes an open that waits for one.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

std::string run_watched(const std::vector<std::function<void()>>& tasks, std::size_t rounds,
                        std::chrono::seconds limit, const std::vector<fs::path>& fifos) {
  struct Watch {
    std::atomic<std::int64_t> started{0};  // when the round under way began; 0 between rounds
    std::atomic<std::size_t> done{0};
    std::atomic<bool> finished{false};
  };
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<Watch>> watches;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    watches.push_back(std::make_unique<Watch>());
    threads.emplace_back([&, i] {
      auto& watch = *watches[i];
      // Only task 0 counts its rounds; the others loop until stop is set.
      while (!stop.load() && !(i == 0 && watch.done.load() >= rounds)) {
        watch.started.store(now_ns());
        tasks[i]();
        watch.started.store(0);
        watch.done.fetch_add(1);
      }
      watch.finished.store(true);
    });
  }

  std::string stuck;
  const auto limit_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
  while (!watches[0]->finished.load() && stuck.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (std::size_t i = 0; i < watches.size(); ++i) {
      // Loaded once, so a round that ends meanwhile cannot have its 0 taken for a start time.
      const auto started = watches[i]->started.load();
      if (started != 0 && now_ns() - started > limit_ns) {
        stuck = "task " + std::to_string(i) + " did not finish a round within " + std::to_string(limit.count()) +
                " s (after " + std::to_string(watches[i]->done.load()) + " rounds)";
      }
    }
  }
  stop.store(true);
  // Release whatever waits on a FIFO until every thread has ended.
  const auto give_up = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::minutes(2)).count();
  // Repeated because a woken task may block again on another open in the same round.
  for (;;) {
    bool all = true;
    for (const auto& watch : watches) all = all && watch->finished.load();
    if (all) break;
    // The threads still use this function's locals, so it cannot return without joining them.
    if (now_ns() > give_up) {
      std::fprintf(stderr, "run_watched: a task stays stuck: %s\n", stuck.c_str());
      std::abort();
    }
    release_fifo_readers(fifos);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& thread : threads) thread.join();
  return stuck;
}

}  // namespace test_support
