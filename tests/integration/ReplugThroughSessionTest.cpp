#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/CDeviceCommApp.h"
#include "device/CommandStatus.h"
#include "platform/Clock.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/SessionQueueTest.h"
#include "workers/CDeviceSession.h"
#include "workers/CLinkOwner.h"

namespace krm::test {
namespace {

constexpr uint32_t kSpeedup = 20;
constexpr uint32_t kFindDeviceMs = 60'000;
constexpr int kReadVersionCommand = 11;

class ReplugTest : public SessionQueueTest {
  protected:
    ReplugTest() : SessionQueueTest(kSpeedup) {}

    static int ReadVersion(CDeviceCommApp& comm) {
        return comm.WithBlock([&](CommandBlock& block) {
            block.bytes[CommandBlock::kValue] = CLinkOwner::kVersionSelectors[1];
            return comm.Dispatch(kReadVersionCommand);
        });
    }
};

// A device that leaves and comes back between two probes is a new device: the dead link is
// replaced, the versions are read again and commands reach the device.
TEST_F(ReplugTest, ReplugBetweenProbesReopensTheLink) {
    EmulatedDeviceRig rig("");
    ASSERT_TRUE(rig.Configured());
    CDeviceSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, kFindDeviceMs));
    const uint32_t reads = session.VersionReads();

    rig.Device().Unplug();
    rig.Device().Plug();

    EXPECT_TRUE(session.PumpUntil(
        [&] { return session.VersionReads() > reads && session.LinkOpen(); }, kFindDeviceMs));
    EXPECT_EQ(session.Mode(), kModeNormal);
    ASSERT_TRUE(session.Versions()[1].has_value());
    EXPECT_EQ(*session.Versions()[1], L"3.12");
    EXPECT_EQ(ReadVersion(session.CommandInterface()), kStatusOk);
}

// Waits until the link's receive thread has reported the loss (bounded, for tests only).
bool AwaitLinkLost(const CDeviceCommApp& comm) {
    return AwaitTrue([&] { return comm.LinkLost(); });
}

// Only the dead link is closed; a late notice leaves a link opened since alone.
TEST_F(ReplugTest, LinkLostNoticeClosesOnlyTheDeadLink) {
    EmulatedDeviceRig rig("");
    ASSERT_TRUE(rig.Configured());
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    lastMode = kModeNormal;
    ASSERT_TRUE(owner.OnModeReported(kModeNormal));
    EXPECT_FALSE(owner.OnLinkLost()) << "the link is alive";
    EXPECT_TRUE(comm.IsOpen());

    rig.Device().Unplug();
    ASSERT_TRUE(AwaitLinkLost(comm));
    EXPECT_TRUE(owner.OnLinkLost());
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.linkReady.load(), 0);

    rig.Device().Plug();
    ASSERT_TRUE(owner.OnModeReported(kModeNormal));
    EXPECT_FALSE(owner.OnLinkLost()) << "a late notice leaves the new link alone";
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(ReadVersion(comm), kStatusOk);
    owner.Close();
    lastMode = kModeUnknown;
}

}  // namespace
}  // namespace krm::test
