#pragma once
// The state the native side shares between the main thread, the command bodies and the blocking
// jobs: the one project library behind the store lock, and the export slot behind its own lock.
// The two locks are never held together.
#include <memory>

#include "app/export_slot.hpp"
#include "app/guarded.hpp"
#include "store/store.hpp"

namespace app {

struct NativeState {
  std::shared_ptr<Guarded<store::Store>> store;
  std::shared_ptr<ExportSlot> exports;
};

}  // namespace app
