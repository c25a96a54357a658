#pragma once
// `work`: runs one library step on the blocking pool with the store lock held for the whole step,
// and hands its value or message back to the waiting command body. A step that throws poisons the
// store lock; the body then gets the job's failure description.
#include <type_traits>
#include <utility>

#include "app/job.hpp"
#include "app/native_state.hpp"

namespace app {

template <class Step>
auto work(const NativeState& state, BlockingPool& pool, Step step) {
  using Result = std::invoke_result_t<Step&, store::Store&>;
  return run_blocking(pool, [store = state.store, step = std::move(step)]() mutable -> Result {
    auto locked = store->lock();
    if (!locked) return std::unexpected(locked.error());
    return step(**locked);
  });
}

}  // namespace app
