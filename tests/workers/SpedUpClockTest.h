#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace krm {

// Runs the clock fast, with the tick counter just below its wrap.
struct SpedUpClock {
    static constexpr uint32_t kSpeedup = 20;
    static constexpr uint32_t kStartTick = UINT32_MAX - 5000;

    static void Begin(uint32_t speedup = kSpeedup) {
        Clock::SetSpeedup(speedup);
        Clock::SetTickCount(kStartTick);
    }

    static void End() {
        Clock::SetSpeedup(1);
        Clock::SetTickCount(0);
    }

    // Clock milliseconds since `tick`, across the wrap.
    static uint32_t TicksSince(uint32_t tick) { return Clock::TickCount() - tick; }
};

class SpedUpClockTest : public ::testing::Test {
  protected:
    void SetUp() override { SpedUpClock::Begin(); }
    void TearDown() override { SpedUpClock::End(); }

    static uint32_t TicksSince(uint32_t tick) { return SpedUpClock::TicksSince(tick); }
};

}  // namespace krm
