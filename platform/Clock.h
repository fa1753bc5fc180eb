#pragma once

#include <chrono>
#include <cstdint>

namespace krm {

// The one clock behind the millisecond tick counter, sleeps and timed waits. Tests may run it
// faster than real time and start the tick counter anywhere, just below its wrap for example.
class Clock {
  public:
    // Wait argument meaning "no limit".
    static constexpr int kInfinite = -1;

    // 32-bit millisecond counter that wraps, as the device logic expects.
    static uint32_t TickCount();

    static void SleepMs(uint32_t ms);

    // Real time that `ms` clock milliseconds take at the current speed-up.
    static std::chrono::nanoseconds RealDuration(uint32_t ms);

    // Real time a wait for a device's answer lasts before the answer counts as lost: `ms` at
    // the current speed-up, but on a sped-up clock never under a quarter of a real second (or
    // `ms`, when shorter). The protocol cannot tell whose answer it is, so an answer that a
    // loaded test machine delays past a time-out shrunk to milliseconds would be taken for the
    // next request's. At real time this is `ms`.
    static std::chrono::nanoseconds RealAnswerWait(uint32_t ms);

    // The real time at which TickCount() reaches `tick`, or now when it has (a tick less than
    // 2^31 ms ahead is ahead). Waiting until it, rather than for a duration, keeps a run of
    // waits on tick boundaries instead of drifting by each wake-up's lateness.
    static std::chrono::steady_clock::time_point RealTimeOfTick(uint32_t tick);

    // Clock milliseconds run `factor` times faster than real ones (1 = real time).
    static void SetSpeedup(uint32_t factor);
    static uint32_t Speedup();

    // Makes TickCount() return `tick` now and count on from there.
    static void SetTickCount(uint32_t tick);
};

}  // namespace krm
