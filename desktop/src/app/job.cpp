/*
 * Numbers blocking jobs from 1 and turns the exception that ended one into a message.
 */
#include "app/job.hpp"

#include <stdexcept>

namespace app {

std::uint64_t next_task_number() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// Task 7 ending with the exception text disk full gives: task 7 panicked with message "disk full".
std::string task_failure_description(std::uint64_t task, std::exception_ptr failure) {
  const std::string prefix = "task " + std::to_string(task) + " panicked";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    const std::string text = error.what();
    if (text.empty()) return prefix;
    return prefix + " with message \"" + text + "\"";
  } catch (...) {
    return prefix;
  }
}

}  // namespace app
