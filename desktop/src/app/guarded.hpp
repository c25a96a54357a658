#pragma once
// A value behind a mutex that remembers a failure: when code holding the lock ends by an exception,
// the lock is marked poisoned for the rest of the run and every later attempt to take it is refused
// with the system's message, so nobody works on a value that a failed operation may have left half
// changed.
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <utility>

namespace app {

inline constexpr const char* poisoned_lock_message = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Lock {
   public:
    Lock(Lock&&) noexcept = default;
    ~Lock() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Lock(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  std::expected<Lock, std::string> lock() {
    Lock held(*this);
    if (poisoned_) return std::unexpected(std::string(poisoned_lock_message));
    return held;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // only read and written with mutex_ held
  T value_;
};

}  // namespace app
