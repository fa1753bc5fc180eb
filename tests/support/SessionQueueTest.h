#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"
#include "tests/support/DrainMessages.h"

namespace krm::test {

// A test whose sessions pump this thread's queue, on the sped-up clock. A session leaves the mode
// reports it did not pump behind in the queue, so they are drained before and after each test.
class SessionQueueTest : public ::testing::Test {
  protected:
    explicit SessionQueueTest(uint32_t speedup) : speedup_(speedup) {}

    void SetUp() override {
        DrainMessages();
        Clock::SetSpeedup(speedup_);
    }
    void TearDown() override {
        Clock::SetSpeedup(1);
        DrainMessages();
    }

  private:
    const uint32_t speedup_;
};

}  // namespace krm::test
