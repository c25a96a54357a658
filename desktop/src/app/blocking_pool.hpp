#pragma once
// An elastic pool of blocking threads: a task never waits for a free thread (the pool grows when
// every thread is busy) and threads that stay idle for a while retire. Command bodies, library work,
// dialog waits and attachment answers all run here, so none of them ever blocks the main loop, and a
// job that waits for another job cannot starve the pool.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace app {

class BlockingPool {
 public:
  explicit BlockingPool(std::chrono::milliseconds keep_alive = std::chrono::seconds(10));
  ~BlockingPool();  // waits for the running tasks and the queue to finish
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(std::function<void()> task);

  std::size_t threads() const;

 private:
  void worker();

  const std::chrono::milliseconds keep_alive_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace app
