#pragma once

#include <condition_variable>
#include <mutex>

namespace krm {

// Manual-reset event: stays set, releasing every waiter, until Reset.
class Event {
  public:
    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event is set within `timeoutMs` clock milliseconds (Clock::kInfinite: no
    // limit).
    bool Wait(int timeoutMs) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace krm
