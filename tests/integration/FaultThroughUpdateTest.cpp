#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "resources/ComponentBuilder.h"
#include "tests/support/DrainMessages.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/FaultCell.h"
#include "workers/CDeviceSession.h"

namespace krm::test {
namespace {

// The ramp, the polls, the restart and the finish all run on the sped-up clock.
constexpr uint32_t kSequenceSpeedup = 20;
constexpr uint32_t kSequenceFindDeviceMs = 60'000;
// Longer than the longest way to a result: 120 s of waiting for update mode, plus the ramp.
constexpr uint32_t kSequenceLimitMs = 300'000;

constexpr uint16_t kRestartOpcode = 0x0001;
constexpr uint16_t kStartOpcode = 0x0900;
constexpr uint8_t kToUpdateMode = 0;
constexpr uint8_t kToNormalMode = 1;

struct SequenceCase {
    std::string name;
    std::string settings;      // the device and its fault plan, in the emulator's settings string
    std::vector<int> results;  // the result the sequence posts (one of these)
    size_t enters;             // command 1 with value 0 that reached the device
    size_t starts;             // components announced
    size_t leaves;             // command 1 with value 1 that reached the device
    bool versionsRead = true;  // command 11 answered when the link first opened
};

// The fault table's cell `cell`, with what reaches the device in it.
SequenceCase Cell(const char* cell, size_t enters, size_t starts, size_t leaves,
                  bool versionsRead = true) {
    const FaultCell& picked = FaultCellNamed(cell);
    return {picked.name, picked.settings, picked.results, enters, starts, leaves, versionsRead};
}

class FaultThroughUpdateTest : public ::testing::TestWithParam<SequenceCase> {
  protected:
    void SetUp() override { DrainMessages(); }
    void TearDown() override { DrainMessages(); }

    static size_t CountRestarts(const std::vector<TracedMessage>& requests, uint8_t value) {
        return static_cast<size_t>(
            std::count_if(requests.begin(), requests.end(), [value](const TracedMessage& m) {
                return m.Kind() == 0 && m.Opcode() == kRestartOpcode && m.Value() == value;
            }));
    }
};

// The whole update sequence, headless as the tool runs it, against each fault of the plan.
TEST_P(FaultThroughUpdateTest, PostsThePromisedResult) {
    const SequenceCase& c = GetParam();
    EmulatedDeviceRig rig(c.settings);
    ASSERT_TRUE(rig.Configured());
    rig.SpeedUp(kSequenceSpeedup);
    // "UAMC" in three blocks, "FWUP" in one.
    const std::vector<uint8_t> uamc = ComponentBuilder(PackageKind::Uamc, 2 * 4096 + 100).Build();
    const std::vector<uint8_t> fwup = ComponentBuilder(PackageKind::Fwup, 4096).Build();
    {
        CDeviceSession session;
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, kSequenceFindDeviceMs));
        const auto& versions = session.Versions();
        EXPECT_EQ(std::all_of(versions.begin(), versions.end(),
                              [](const auto& version) { return version.has_value(); }),
                  c.versionsRead);

        UpdateJob job;
        // Each with the version the device must report for it afterwards (the builder's 3.13).
        job.entries[0] = {uamc.data(), static_cast<uint32_t>(uamc.size()), nullptr, 0, kKindUamc,
                          L"3.13"};
        job.entries[1] = {fwup.data(), static_cast<uint32_t>(fwup.size()), nullptr, 0, kKindFwup,
                          L"3.13"};
        job.count = 2;
        ASSERT_TRUE(session.StartUpdate(job, nullptr));
        ASSERT_TRUE(
            session.PumpUntil([&] { return session.Result().has_value(); }, kSequenceLimitMs));
        EXPECT_THAT(*session.Result(), ::testing::AnyOfArray(c.results));
    }
    const std::vector<TracedMessage> requests = rig.Trace().Requests();
    EXPECT_EQ(CountRestarts(requests, kToUpdateMode), c.enters);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const TracedMessage& m) { return m.Opcode() == kStartOpcode; }),
              static_cast<std::ptrdiff_t>(c.starts));
    EXPECT_EQ(CountRestarts(requests, kToNormalMode), c.leaves);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Plan, FaultThroughUpdateTest, ::testing::Values(
    SequenceCase{"Written", "finish-ms=200", {0}, 1, 2, 1},
    Cell("VersionsRefusedInUpdateMode", 0, 2, 1, false),
    // Four refusals of command 1 in a row: the device's -13, nothing written.
    Cell("NakCommandOneAttempts4", 4, 0, 0),
    Cell("NakCommandOneAttempts3", 4, 2, 1),
    // The first attempt is in flight when the device leaves (-11); the last one fails to write on
    // the stopped link (-7), or finds it closed by the owner by then (-4).
    Cell("UnplugOnCommandOne", 1, 0, 0),
    // Never back in update mode: -2 after about 120 s, and no command to leave it.
    Cell("UnplugDuringRestart", 1, 0, 0),
    Cell("NeverInUpdateMode", 1, 0, 0),
    // Gone during the ramp: the wait after it gives -2.
    Cell("UnplugDuringRamp", 1, 0, 0),
    // Gone with a write in flight: -11, and the device is not there to be told to leave.
    Cell("UnplugAtMiddleBlock", 1, 1, 0),
    Cell("UnplugDuringFinish", 1, 1, 0),
    // Still on the bus, but taking no report from the second block on: every repetition's write
    // times out, the transfer gives up (-15), and the request to leave update mode never gets
    // through either.
    Cell("StallAtMiddleBlock", 1, 1, 0),
    // A failed write still asks the device to leave update mode; the second is not written.
    Cell("LastBlockResult", 1, 1, 1),
    Cell("NakStartAlways", 1, 3, 1),
    // Versions unknown ("---") do not stop an update, but leave its result unconfirmed.
    Cell("VersionsRefused", 1, 2, 1, false),
    // Every finish confirmed, but the old firmware kept: the versions afterwards tell.
    Cell("KeepsOldFirmware", 1, 2, 1),
    // Refused: the device stays in update mode, with every component written.
    Cell("NakCommandOneValueOne", 1, 2, 1)),
    [](const auto& param) { return param.param.name; });
// clang-format on

}  // namespace
}  // namespace krm::test
