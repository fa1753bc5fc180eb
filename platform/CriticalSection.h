#pragma once

#include <mutex>

namespace krm {

// Re-entrant lock: the same thread may take it again (Dispatch calls into handlers that lock).
// Meets BasicLockable, so std::lock_guard and std::unique_lock work with it.
class CriticalSection {
  public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

}  // namespace krm
