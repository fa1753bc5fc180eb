#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/workers/SpedUpClockTest.h"

namespace krm::test {
namespace {

using Report = std::array<uint8_t, 65>;  // identifier byte, then 64 bytes

constexpr uint32_t kBurst = 12;

// A continuation report with no request open: the device takes it and drops it.
Report Continuation() {
    Report report{};
    report[1] = 0x81;
    return report;
}

// A read of opcode 0x001B in one report; its 181-byte answer comes back in three.
Report ThreeReportRead() {
    Report report{};
    report[1] = 0x80;
    report[2] = 2;  // read request
    report[3] = 0x1B;
    return report;
}

// The emulated device with full-speed frames on the in-process bus, the clock sped up, and one
// connection open to it.
class FullSpeedFramesTest : public SpedUpClockTest {
  protected:
    void SetUp() override {
        SpedUpClockTest::SetUp();
        // After the clock is set, so the device's time starts from the sped-up ticks.
        rig_ = std::make_unique<EmulatedDeviceRig>("report-ms=1");
        ASSERT_TRUE(rig_->Configured());
        const auto devices = rig_->Enumerate();
        ASSERT_EQ(devices.size(), 1u);
        connection_ = rig_->Open(devices.front().path);
        ASSERT_NE(connection_, nullptr);
    }

    bool Write(const Report& report) {
        return connection_->WriteReport(report.data(), report.size(), Clock::kInfinite);
    }

    // Ticks from `start` at which each of `count` input reports was read.
    std::vector<uint32_t> ReadTicks(uint32_t start, size_t count) {
        std::vector<uint32_t> ticks;
        Report report{};
        while (ticks.size() < count && connection_->ReadReport(report.data(), report.size()) > 0) {
            ticks.push_back(TicksSince(start));
        }
        return ticks;
    }

    void TearDown() override {
        connection_.reset();
        rig_.reset();
        SpedUpClockTest::TearDown();
    }

    std::unique_ptr<EmulatedDeviceRig> rig_;
    std::unique_ptr<HidConnection> connection_;
};

TEST_F(FullSpeedFramesTest, EachWriteReturnsOnlyAfterItsFrame) {
    const uint32_t start = Clock::TickCount();
    for (uint32_t written = 1; written <= kBurst; ++written) {
        const uint32_t before = Clock::TickCount();
        ASSERT_TRUE(Write(Continuation()));
        EXPECT_GE(TicksSince(before), 1u) << "write " << written;
        EXPECT_GE(TicksSince(start), written) << "one frame per write";
    }
}

TEST_F(FullSpeedFramesTest, WritersTogetherGetOneFramePerReport) {
    const uint32_t start = Clock::TickCount();
    auto writeBurst = [this] {
        for (uint32_t written = 0; written < kBurst; ++written) {
            EXPECT_TRUE(Write(Continuation()));
        }
    };
    std::thread other(writeBurst);
    writeBurst();
    other.join();
    EXPECT_GE(TicksSince(start), 2 * kBurst);
}

TEST_F(FullSpeedFramesTest, AnswerReportsComeOnePerFrameAfterTheRequestsFrame) {
    const uint32_t start = Clock::TickCount();
    ASSERT_TRUE(Write(ThreeReportRead()));
    const std::vector<uint32_t> ticks = ReadTicks(start, 3);
    ASSERT_EQ(ticks.size(), 3u);
    for (uint32_t report = 1; report <= 3; ++report) {
        EXPECT_GE(ticks[report - 1], report + 1) << "answer report " << report;
    }
}

}  // namespace
}  // namespace krm::test
