#pragma once

#include <chrono>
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
    // The same, for the answer of a device: the limit lasts Clock::RealAnswerWait.
    bool WaitForAnswer(int timeoutMs) const;

  private:
    bool WaitUntil(std::chrono::steady_clock::duration limit) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace krm
