#pragma once

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"

namespace krm::test {

// Runs a test with an in-process HID bus as the active bus.
class EmulatedBusTest : public ::testing::Test {
  protected:
    void SetUp() override { HidBus::Install(&bus); }
    void TearDown() override {
        HidBus::Install(nullptr);
        Clock::SetSpeedup(1);
    }

    EmulatedHidBus bus;
};

}  // namespace krm::test
