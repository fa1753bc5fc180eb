/*
 * Turns steady real time into a scaled millisecond counter. The shared state pairs a real moment
 * with the tick it stood for, so changing the speed or the tick only replaces that pair. Sleeps
 * and waits divide by the same speed-up, and one mutex guards the state.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace krm {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    std::mutex mutex;
    SteadyClock::time_point origin = SteadyClock::now();
    uint64_t originTickMs = 0;
    uint32_t speedup = 1;
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint64_t ElapsedTickMs(const ClockState& state, SteadyClock::time_point now) {
    const auto real = std::chrono::duration_cast<std::chrono::microseconds>(now - state.origin);
    // Multiplied before dividing, to keep fractions of a millisecond: 1500 µs at speed-up 10 is 15
    // ticks.
    return state.originTickMs + static_cast<uint64_t>(real.count()) * state.speedup / 1000;
}

}  // namespace

uint32_t Clock::TickCount() {
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    return static_cast<uint32_t>(ElapsedTickMs(state, SteadyClock::now()));
}

void Clock::SleepMs(uint32_t ms) {
#ifdef _WIN32
    // Windows sleeps in whole milliseconds and makes a shorter sleep none at all: a sped-up pause
    // would not pause, and a count of pauses would run out at once.
    std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(RealDuration(ms)));
#else
    std::this_thread::sleep_for(RealDuration(ms));
#endif
}

std::chrono::nanoseconds Clock::RealDuration(uint32_t ms) {
    const auto real = std::chrono::nanoseconds(std::chrono::milliseconds(ms));
    // Speedup locks the state's mutex, which is not recursive, so this must not be called with it
    // held.
    return real / Speedup();
}

std::chrono::nanoseconds Clock::RealAnswerWait(uint32_t ms) {
    constexpr auto kShortestSpedUpWait = std::chrono::milliseconds(250);
    const auto whole = std::chrono::nanoseconds(std::chrono::milliseconds(ms));
    // At speed-up 100, 1000 ms would shrink to 10 ms and is raised to 250; 100 ms stays at 100.
    return std::max(RealDuration(ms),
                    std::min<std::chrono::nanoseconds>(whole, kShortestSpedUpWait));
}

SteadyClock::time_point Clock::RealTimeOfTick(uint32_t tick) {
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    const auto now = SteadyClock::now();
    const uint64_t current = ElapsedTickMs(state, now);
    // The signed difference works across the wrap: tick 5 seen from 0xFFFFFFFE is 7 ahead.
    const auto ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(current));
    if (ahead <= 0) {
        return now;
    }
    // The first whole microsecond at which ElapsedTickMs reaches the tick.
    const uint64_t sinceOrigin = current + static_cast<uint64_t>(ahead) - state.originTickMs;
    // Rounded up, or the tick would not be reached yet: one tick at speed-up 3 takes 334 µs, as
    // 333 gives only 999.
    const uint64_t micros = (sinceOrigin * 1000 + state.speedup - 1) / state.speedup;
    return state.origin + std::chrono::microseconds(micros);
}

void Clock::SetSpeedup(uint32_t factor) {
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    const auto now = SteadyClock::now();
    // Time so far is counted at the old factor before it is replaced; otherwise the counter would
    // jump.
    state.originTickMs = ElapsedTickMs(state, now);
    state.origin = now;
    state.speedup = factor == 0 ? 1 : factor;
}

uint32_t Clock::Speedup() {
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    return state.speedup;
}

void Clock::SetTickCount(uint32_t tick) {
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.origin = SteadyClock::now();
    state.originTickMs = tick;
}

}  // namespace krm
