/*
 * Keeps one flag under a mutex and wakes waiters through a condition variable. Negative timeouts
 * wait without limit; others become a real duration through Clock, by a different conversion for
 * device answers, and end in WaitUntil.
 */
#include "platform/Event.h"

#include "platform/Clock.h"

namespace krm {

void Event::Set() {
    // Notified under the lock: a waiter that returns may destroy the event at once.
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = true;
    changed_.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return set_;
}

bool Event::Wait(int timeoutMs) const {
    if (timeoutMs < 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
        return true;
    }
    return WaitUntil(Clock::RealDuration(static_cast<uint32_t>(timeoutMs)));
}

bool Event::WaitForAnswer(int timeoutMs) const {
    if (timeoutMs < 0) {
        return Wait(timeoutMs);
    }
    return WaitUntil(Clock::RealAnswerWait(static_cast<uint32_t>(timeoutMs)));
}

bool Event::WaitUntil(std::chrono::steady_clock::duration limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // One fixed deadline, so spurious wakeups do not lengthen the wait. A flag already set returns
    // true even with a zero limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    return changed_.wait_until(lock, deadline, [this] { return set_; });
}

}  // namespace krm
