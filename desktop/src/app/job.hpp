#pragma once
// Blocking jobs: a function run on the blocking pool whose value or message comes back through a
// future. A job that ends by an exception does not take the caller down: its result becomes the
// description of the failure, naming the job's task number and the exception's text.
#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "app/blocking_pool.hpp"

namespace app {

std::uint64_t next_task_number();
std::string task_failure_description(std::uint64_t task, std::exception_ptr failure);

template <class F>
using JobResult = std::invoke_result_t<F&>;  // always a std::expected<T, std::string>

template <class F>
std::future<JobResult<F>> spawn_blocking(BlockingPool& pool, F job) {
  auto promise = std::make_shared<std::promise<JobResult<F>>>();
  auto future = promise->get_future();
  const auto task = next_task_number();
  pool.submit([promise, task, job = std::move(job)]() mutable {
    try {
      promise->set_value(job());
    } catch (...) {
      promise->set_value(std::unexpected(task_failure_description(task, std::current_exception())));
    }
  });
  return future;
}

// Runs a job and waits for it; the caller is itself on the pool, which grows as needed.
template <class F>
JobResult<F> run_blocking(BlockingPool& pool, F job) {
  return spawn_blocking(pool, std::move(job)).get();
}

}  // namespace app
