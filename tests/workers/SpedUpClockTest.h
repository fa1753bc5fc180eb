#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace krm {

// Runs the clock fast, with the tick counter just below its wrap, and puts it back afterwards.
class SpedUpClockTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kSpeedup = 50;
    static constexpr uint32_t kStartTick = UINT32_MAX - 5000;

    void SetUp() override {
        Clock::SetSpeedup(kSpeedup);
        Clock::SetTickCount(kStartTick);
    }

    void TearDown() override {
        Clock::SetSpeedup(1);
        Clock::SetTickCount(0);
    }

    // Clock milliseconds since `tick`, across the wrap.
    static uint32_t TicksSince(uint32_t tick) { return Clock::TickCount() - tick; }
};

}  // namespace krm
