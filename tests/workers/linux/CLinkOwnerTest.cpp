/*
 * Checks when a link owner opens an emulated device and reads its versions, depending on who holds
 * the device's update lock. The lock is either settled before the mode is reported or taken by
 * another process once the link is open. Results are judged both by what the owner returns and by
 * what reached the device: the opens counted on the bus and the version requests recorded by the
 * rig.
 */
#include <gtest/gtest.h>

#include <memory>

#include "device/CDeviceCommApp.h"
#include "platform/CUpdateLock.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/CLinkOwner.h"

namespace krm::test {
namespace {

constexpr uint16_t kReadVersionOpcode = 0x0006;  // command 11

enum class Holder { kNobody, kThisProcess, kAnotherProcess };

struct HolderCase {
    const char* name;
    Holder holder;
    bool opened;
};

class LinkOwnerTest : public SpedUpClockTest {};

// Whichever lock Hold takes lives in a member, so it stays held until the fixture is destroyed,
// after the test body has ended.
class LinkOwnerLockTest : public LinkOwnerTest, public ::testing::WithParamInterface<HolderCase> {
  protected:
    void Hold(const std::string& place) {
        if (GetParam().holder == Holder::kThisProcess) {
            ASSERT_EQ(ownLock.Take(place), CUpdateLock::Result::kTaken);
        } else if (GetParam().holder == Holder::kAnotherProcess) {
            other = std::make_unique<LockHolderProcess>(place);
            ASSERT_TRUE(other->Holds()) << other->Answer();
        }
    }

    CUpdateLock ownLock;
    std::unique_ptr<LockHolderProcess> other;
};

// Another program's update: the device is neither opened nor asked for its versions. This
// program's own update (its own lock) still reaches the device in update mode.
TEST_P(LinkOwnerLockTest, OpensTheDeviceUnlessAnotherProgramHoldsItsLock) {
    EmulatedDeviceRig rig("mode=update,versions-in-update=1");
    // The lock belongs to the device's place, so the rig must exist first, and the lock must be
    // held before the owner hears of the mode.
    Hold(rig.Device().Place());
    CDeviceCommApp comm;
    CLinkOwner owner(comm);

    EXPECT_EQ(owner.OnModeReported(kModeUpdate), GetParam().opened);
    const CLinkOwner::Versions versions = owner.ReadVersions();
    owner.Close();

    EXPECT_EQ(owner.Busy(), !GetParam().opened);
    // A single open also shows that the version reads reuse the link instead of opening the device
    // again.
    EXPECT_EQ(rig.Bus().OpensSincePlug(rig.Device().Path()), GetParam().opened ? 1 : 0);
    EXPECT_EQ(rig.RequestsOf(kReadVersionOpcode).size(), GetParam().opened ? 5u : 0u);
    EXPECT_EQ(versions[1].has_value(), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Holders, LinkOwnerLockTest,
                         ::testing::Values(HolderCase{"Nobody", Holder::kNobody, true},
                                           HolderCase{"ThisProcess", Holder::kThisProcess, true},
                                           HolderCase{"AnotherProcess", Holder::kAnotherProcess,
                                                      false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Taken while the versions are read: the reads stop there.
TEST_F(LinkOwnerTest, VersionReadsStopOnceAnotherProgramTakesTheDevice) {
    EmulatedDeviceRig rig("");
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    ASSERT_TRUE(owner.OnModeReported(kModeNormal));
    // Taken only after the open succeeded, so the refusal has to come from a check made later than
    // OnModeReported.
    const LockHolderProcess other(rig.Device().Place());
    ASSERT_TRUE(other.Holds()) << other.Answer();

    const CLinkOwner::Versions versions = owner.ReadVersions();
    owner.Close();

    EXPECT_TRUE(owner.Busy());
    EXPECT_TRUE(rig.RequestsOf(kReadVersionOpcode).empty());
    for (const auto& version : versions) {
        EXPECT_FALSE(version.has_value());
    }
}

}  // namespace
}  // namespace krm::test
