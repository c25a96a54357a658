/*
 * Exercises the blocking pool, the job helpers built on it and the guarded value through what a
 * caller can observe: nested jobs finish, idle threads go away, an exception inside a job comes
 * back as an error string, and an exception thrown under a held lock closes the value to later
 * callers. Each test builds its own pool or value, so no state passes between them.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/guarded.hpp"
#include "app/job.hpp"

namespace {

using namespace std::chrono_literals;

TEST(BlockingPool, GrowsSoThatJobsWaitingOnJobsNeverStarve) {
  app::BlockingPool pool(50ms);
  // Every outer job waits for an inner one: a fixed-size pool of fewer threads would deadlock.
  std::vector<std::future<std::expected<int, std::string>>> outer;
  // All 32 jobs are submitted before any result is awaited, so many can be blocked on their inner
  // jobs at once; calling get() inside this loop would run them one by one.
  for (int i = 0; i < 32; ++i) {
    outer.push_back(app::spawn_blocking(pool, [&pool, i]() -> std::expected<int, std::string> {
      return app::run_blocking(pool, [i]() -> std::expected<int, std::string> { return i * 2; });
    }));
  }
  for (int i = 0; i < 32; ++i) EXPECT_EQ(outer[i].get().value(), i * 2);
}

TEST(BlockingPool, IdleThreadsRetire) {
  app::BlockingPool pool(20ms);
  for (int i = 0; i < 8; ++i) pool.submit([] { std::this_thread::sleep_for(5ms); });
  // The deadline only keeps a pool that never shrinks from hanging the test; the loop ends as soon
  // as the count reaches 0.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (pool.threads() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(pool.threads(), 0u);
}

TEST(Job, FailureBecomesTheTaskDescription) {
  app::BlockingPool pool;
  auto failed = app::run_blocking(pool, []() -> std::expected<int, std::string> { throw std::runtime_error("disk on fire"); });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("task ")) << failed.error();
  EXPECT_TRUE(failed.error().ends_with(" panicked with message \"disk on fire\"")) << failed.error();

  // An int carries no what() text, so the description must stop right after "panicked".
  auto silent = app::run_blocking(pool, []() -> std::expected<int, std::string> { throw 42; });
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().ends_with(" panicked")) << silent.error();
}

TEST(Guarded, ThrowingWhileHoldingPoisonsForGood) {
  app::Guarded<int> value(1);
  try {
    auto locked = value.lock();
    **locked = 2;
    throw std::runtime_error("half done");
  } catch (const std::runtime_error&) {
  }
  // The second pass shows that a refused lock does not clear the poison.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto again = value.lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
  }
}

TEST(Guarded, ThrowingAfterReleaseDoesNotPoison) {
  app::Guarded<int> value(1);
  try {
    { auto locked = value.lock(); }
    throw std::runtime_error("outside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.lock());
}

}  // namespace
