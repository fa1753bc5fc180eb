#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "resources/ComponentBuilder.h"
#include "tests/integration/EmulatedDeviceRig.h"
#include "workers/CDeviceSession.h"

namespace krm::test {
namespace {

// The ramp, the polls, the restart and the finish all run on the sped-up clock.
constexpr uint32_t kSpeedup = 20;
constexpr uint32_t kFindDeviceMs = 60'000;
// Longer than the longest way to a result: 120 s of waiting for update mode, plus the ramp.
constexpr uint32_t kSequenceLimitMs = 300'000;

constexpr uint16_t kOpRestart = 0x0001;
constexpr uint16_t kOpStart = 0x0900;
constexpr uint8_t kIntoUpdateMode = 0;
constexpr uint8_t kIntoNormalMode = 1;

struct SequenceCase {
    const char* name;
    const char* settings;      // the fault plan, in the emulator's settings string
    std::vector<int> results;  // the result the sequence posts (one of these)
    size_t enters;             // command 1 with value 0 that reached the device
    size_t starts;             // components announced
    size_t leaves;             // command 1 with value 1 that reached the device
    bool versionsRead = true;  // command 11 answered when the link first opened
};

class FaultThroughUpdateTest : public ::testing::TestWithParam<SequenceCase> {
  protected:
    void SetUp() override { DrainMessages(); }
    void TearDown() override {
        Clock::SetSpeedup(1);
        DrainMessages();
    }

    // A session leaves the mode reports it did not pump behind in this thread's queue.
    static void DrainMessages() {
        Message message;
        while (MessageQueue::ForCurrentThread().Take(&message)) {
        }
    }

    static size_t CountRestarts(const std::vector<TracedMessage>& requests, uint8_t value) {
        return static_cast<size_t>(
            std::count_if(requests.begin(), requests.end(), [value](const TracedMessage& m) {
                return m.Kind() == 0 && m.Opcode() == kOpRestart && m.Value() == value;
            }));
    }
};

// The whole update sequence, headless as the tool runs it, against each fault of the plan.
TEST_P(FaultThroughUpdateTest, PostsThePromisedResult) {
    const SequenceCase& c = GetParam();
    EmulatedDeviceRig rig(std::string("finish-ms=200,") + c.settings);
    ASSERT_TRUE(rig.Configured());
    Clock::SetSpeedup(kSpeedup);
    // "UAMC" in three blocks, "FWUP" in one.
    const std::vector<uint8_t> uamc = ComponentBuilder(PackageKind::Uamc, 2 * 4096 + 100).Build();
    const std::vector<uint8_t> fwup = ComponentBuilder(PackageKind::Fwup, 4096).Build();
    {
        CDeviceSession session;
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, kFindDeviceMs));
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
    EXPECT_EQ(CountRestarts(requests, kIntoUpdateMode), c.enters);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const TracedMessage& m) { return m.Opcode() == kOpStart; }),
              static_cast<std::ptrdiff_t>(c.starts));
    EXPECT_EQ(CountRestarts(requests, kIntoNormalMode), c.leaves);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Plan, FaultThroughUpdateTest, ::testing::Values(
    SequenceCase{"Written", "", {0}, 1, 2, 1},
    SequenceCase{"AlreadyInUpdateMode", "mode=update", {0}, 0, 2, 1, false},
    // Four refusals of command 1 in a row: the device's -13, nothing written.
    SequenceCase{"EnterRefusedFourTimes", "nak=0x0001@1*4", {-13}, 4, 0, 0},
    SequenceCase{"EnterAcceptedOnTheFourth", "nak=0x0001@1*3", {0}, 4, 2, 1},
    // The first attempt is in flight when the device leaves (-11); the last one fails to write on
    // the stopped link (-7), or finds it closed by the owner by then (-4).
    SequenceCase{"UnplugBeforeRestart", "unplug=before-restart", {-7, -4}, 1, 0, 0},
    // Never back in update mode: -2 after about 120 s, and no command to leave it.
    SequenceCase{"NeverReturns", "unplug=restart", {-2}, 1, 0, 0},
    SequenceCase{"ReturnsInNormalMode", "no-update-mode=1", {-2}, 1, 0, 0},
    // Gone during the ramp: the wait after it gives -2.
    SequenceCase{"UnplugDuringRamp", "unplug=ramp", {-2}, 1, 0, 0},
    // Gone with a write in flight: -11, and the device is not there to be told to leave.
    SequenceCase{"UnplugAtBlock", "unplug=block:1", {-11}, 1, 1, 0},
    SequenceCase{"UnplugDuringFinish", "unplug=finish", {-11}, 1, 1, 0},
    // Still on the bus, but taking no report from the second block on: every repetition's write
    // times out, the transfer gives up (-15), and the request to leave update mode never gets
    // through either.
    SequenceCase{"StallAtBlock", "stall=block:1", {-15}, 1, 1, 0},
    // A failed write still asks the device to leave update mode; the second is not written.
    SequenceCase{"LastBlockResult", "last-block-result=1", {-15}, 1, 1, 1},
    SequenceCase{"StartRefused", "nak=0x0900@1*3", {-15}, 1, 3, 1},
    // Versions unknown ("---") do not stop an update, but leave its result unconfirmed.
    SequenceCase{"VersionsFail", "versions-fail=1", {-17}, 1, 2, 1, false},
    // Every finish confirmed, but the old firmware kept: the versions afterwards tell.
    SequenceCase{"KeepsOldFirmware", "keep-old=1", {-17}, 1, 2, 1},
    // Refused: the device stays in update mode, with every component written.
    SequenceCase{"LeaveRefused", "nak=0x0001@2", {-18}, 1, 2, 1}),
    [](const auto& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
}  // namespace krm::test
