#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/CDeviceCommApp.h"
#include "platform/Clock.h"
#include "resources/ComponentBuilder.h"
#include "tests/support/EmulatedDeviceRig.h"

namespace krm::test {
namespace {

constexpr int kNormal = 1;
constexpr int kUpdate = 2;
constexpr int kRestart = 1;
constexpr int kReadVersion = 11;
constexpr int kWriteComponent = 138;
constexpr uint8_t kUamcSelector = 33;
constexpr uint8_t kIntoUpdateMode = 0;
constexpr uint8_t kUntouched = 0xCC;
constexpr size_t kVersionFirst = 4;
constexpr size_t kVersionLast = 20;
constexpr int kAny = 1;  // not a status: no expectation

// Three blocks: 4096, 4096 and 100 bytes.
constexpr uint32_t kComponentSize = 2 * 4096 + 100;

constexpr uint16_t kOpRestart = 0x0001;
constexpr uint16_t kOpVersion = 0x0006;
constexpr uint16_t kOpStart = 0x0900;
constexpr uint16_t kOpBlock = 0x0901;
constexpr uint16_t kOpFinish = 0x0903;

// Status and detail bytes of the device's refusals.
constexpr int kRefused = 0x01;
constexpr int kDetailState = 4;
constexpr int kDetailInjected = 8;

struct FaultCase {
    const char* name;
    const char* settings;  // the fault plan, in the emulator's settings string
    int linkMode;
    int code;
    uint8_t value;  // block byte 0 of commands 1 and 11
    int status;
    uint16_t opcode;  // requests of this opcode that reached the device
    size_t requests;
    int detail = -1;        // statusDetail of a refusal, -1 unchecked
    uint32_t speedup = 1;   // where the status needs a time-out to pass
    int thenStatus = kAny;  // a version read on the same link afterwards
};

class FaultThroughCommAppTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    static size_t CountOf(const std::vector<TracedMessage>& requests, uint16_t opcode) {
        return static_cast<size_t>(
            std::count_if(requests.begin(), requests.end(),
                          [opcode](const TracedMessage& m) { return m.Opcode() == opcode; }));
    }
};

// Every fault of the plan, one command through the command interface: the status the system
// gives for it, what reached the device, and the block left alone on failure.
TEST_P(FaultThroughCommAppTest, GivesThePromisedStatus) {
    const FaultCase& c = GetParam();
    // A short finish keeps the transfers quick; the fault plan follows.
    EmulatedDeviceRig rig(std::string(c.linkMode == kUpdate ? "mode=update,finish-ms=100," : "") +
                          c.settings);
    ASSERT_TRUE(rig.Configured());
    rig.SpeedUp(c.speedup);
    CDeviceCommApp comm;
    ASSERT_TRUE(comm.OpenLink(c.linkMode));

    const std::vector<uint8_t> component =
        ComponentBuilder(PackageKind::Uamc, kComponentSize).Build();
    std::vector<uint8_t> before;
    const int status = comm.WithBlock([&](CommandBlock& block) {
        block.bytes.fill(kUntouched);
        block.bytes[CommandBlock::kValue] = c.value;
        block.bytes[CommandBlock::kTarget] = 0;
        if (c.code == kWriteComponent) {
            block.pointers.data = component.data();
            block.SetU32(4, static_cast<uint32_t>(component.size()));
        }
        before.assign(block.bytes.begin(), block.bytes.end());
        const int result = comm.Dispatch(c.code);
        block.pointers = {};
        return result;
    });
    EXPECT_EQ(status, c.status);
    if (status == -13 && c.detail >= 0) {
        EXPECT_EQ(comm.LastStatus(), kRefused);
        EXPECT_EQ(comm.LastStatusDetail(), c.detail);
    }
    if (status != 0) {
        EXPECT_TRUE(std::equal(before.begin(), before.end(), comm.Block().bytes.begin()))
            << "a failed command leaves the block as it was";
    }
    EXPECT_EQ(CountOf(rig.Trace().Requests(), c.opcode), c.requests);

    if (c.thenStatus != kAny) {
        comm.Block().bytes[CommandBlock::kValue] = kUamcSelector;
        EXPECT_EQ(comm.Dispatch(kReadVersion), c.thenStatus);
    }
    comm.CloseLink();
}

// Once stalled, the device holds each write for its whole time-out, neither refusing it at once
// nor holding it longer: a version read then fails as timed out without waiting for an answer.
TEST_F(FaultThroughCommAppTest, StalledEndpointHoldsEveryWriteForItsTimeOut) {
    constexpr uint32_t kWriteTimeoutMs = 500;
    constexpr uint32_t kAnswerTimeoutMs = 5000;
    EmulatedDeviceRig rig("mode=update,finish-ms=100,stall=block:0");
    ASSERT_TRUE(rig.Configured());
    rig.SpeedUp(20);
    CDeviceCommApp comm;
    ASSERT_TRUE(comm.OpenLink(kUpdate));
    const std::vector<uint8_t> component =
        ComponentBuilder(PackageKind::Uamc, kComponentSize).Build();
    const int written = comm.WithBlock([&](CommandBlock& block) {
        block.pointers.data = component.data();
        block.SetU32(4, static_cast<uint32_t>(component.size()));
        const int result = comm.Dispatch(kWriteComponent);
        block.pointers = {};
        return result;
    });
    ASSERT_EQ(written, -15);
    ASSERT_TRUE(rig.Device().WithModel([](CDeviceModel& model) { return model.IsStalled(); }));

    comm.Block().bytes[CommandBlock::kValue] = kUamcSelector;
    const uint32_t start = Clock::TickCount();
    EXPECT_EQ(comm.Dispatch(kReadVersion), -7);
    const uint32_t took = Clock::TickCount() - start;
    EXPECT_GE(took, kWriteTimeoutMs);
    EXPECT_LT(took, kAnswerTimeoutMs);
    comm.CloseLink();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Plan, FaultThroughCommAppTest, ::testing::Values(
    // Answer faults on the version read and on the restart.
    FaultCase{"NakVersion", "nak=0x0006", kNormal, kReadVersion, kUamcSelector, -13, kOpVersion, 1,
              kDetailInjected},
    FaultCase{"DropVersion", "drop=0x0006", kNormal, kReadVersion, kUamcSelector, -7, kOpVersion,
              1, -1, 20},
    FaultCase{"LongerVersion", "bad-length=0x0006", kNormal, kReadVersion, kUamcSelector, -12,
              kOpVersion, 1},
    FaultCase{"WriteKindVersion", "bad-kind=0x0006", kNormal, kReadVersion, kUamcSelector, -12,
              kOpVersion, 1},
    FaultCase{"OtherOpcodeVersion", "bad-opcode=0x0006", kNormal, kReadVersion, kUamcSelector, -12,
              kOpVersion, 1},
    FaultCase{"NakRestart", "nak=0x0001", kNormal, kRestart, kIntoUpdateMode, -13, kOpRestart, 1,
              kDetailInjected},
    FaultCase{"ReadKindRestart", "bad-kind=0x0001", kNormal, kRestart, kIntoUpdateMode, -12,
              kOpRestart, 1},
    FaultCase{"OtherOpcodeRestart", "bad-opcode=0x0001", kNormal, kRestart, kIntoUpdateMode, -12,
              kOpRestart, 1},
    // Version reads that the device refuses: the text stays unknown.
    FaultCase{"VersionsFail", "versions-fail=1", kNormal, kReadVersion, kUamcSelector, -13,
              kOpVersion, 1, kDetailState},
    FaultCase{"LoaderKnowsNoVersion", "", kUpdate, kReadVersion, kUamcSelector, -13, kOpVersion,
              1, kDetailState},
    // Leaving instead of answering the restart: the write in flight ends with -11, and the
    // stopped link fails every later command with -7.
    FaultCase{"UnplugBeforeRestart", "unplug=before-restart", kNormal, kRestart, kIntoUpdateMode,
              -11, kOpRestart, 1, -1, 1, -7},
    // Component transfer: attempts, result byte and unplugs.
    FaultCase{"Written", "", kUpdate, kWriteComponent, 0, 0, kOpBlock, 3},
    FaultCase{"LastBlockResult", "last-block-result=1", kUpdate, kWriteComponent, 0, -15,
              kOpFinish, 0},
    FaultCase{"StartRefusedThrice", "nak=0x0900@1*3", kUpdate, kWriteComponent, 0, -15, kOpStart,
              3},
    FaultCase{"StartRefusedTwice", "nak=0x0900@1*2", kUpdate, kWriteComponent, 0, 0, kOpStart, 3},
    FaultCase{"BlockRefusedFiveTimes", "nak=0x0901@1*5", kUpdate, kWriteComponent, 0, -15,
              kOpBlock, 5},
    FaultCase{"BlockRefusedFourTimes", "nak=0x0901@2*4", kUpdate, kWriteComponent, 0, 0, kOpBlock,
              7},
    FaultCase{"FinishRefusedFiveTimes", "nak=0x0903@1*5", kUpdate, kWriteComponent, 0, -16,
              kOpFinish, 5},
    FaultCase{"BlockAnswerTooLong", "bad-length=0x0901@1", kUpdate, kWriteComponent, 0, 0,
              kOpBlock, 4},
    FaultCase{"StartAnswerOfARead", "bad-kind=0x0900@1", kUpdate, kWriteComponent, 0, 0, kOpStart,
              2},
    FaultCase{"BlockAnswerDropped", "drop=0x0901@2", kUpdate, kWriteComponent, 0, 0, kOpBlock, 4,
              -1, 20},
    FaultCase{"UnplugAtBlock", "unplug=block:1", kUpdate, kWriteComponent, 0, -11, kOpBlock, 2, -1,
              1, -7},
    // The second block is taken and never answered; its four repetitions each wait out the
    // write's time-out (-7 in the channel, an attempt to the transfer), which then gives up. A
    // later command's write times out as well.
    FaultCase{"StallAtBlock", "stall=block:1", kUpdate, kWriteComponent, 0, -15, kOpBlock, 2, -1,
              20, -7},
    FaultCase{"UnplugDuringFinish", "unplug=finish", kUpdate, kWriteComponent, 0, -11, kOpFinish,
              1, -1, 1, -7}),
    [](const auto& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
}  // namespace krm::test
