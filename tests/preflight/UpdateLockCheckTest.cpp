// Another program updating the device: its update lock, held by a process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/support/LockHolderProcess.h"

namespace krm::test {
namespace {

// Each call makes a new Preflight, so a second call looks at the lock afresh. The place is what
// ties the check to a lock: the holder process is given the same text.
PreflightCheck CheckLock(const std::string& place) {
    EmulatedHidBus bus;
    PreflightTarget target;
    target.place = place;
    target.emulated = true;
    return Preflight(PreflightSetup{}, target, bus).UpdateLock();
}

TEST(UpdateLockCheck, HeldByAnotherProgramBlocksUntilItLetsGo) {
    // The process id keeps test runs at the same time from meeting in one lock.
    const std::string place = "preflight-lock-" + std::to_string(getpid());
    LockHolderProcess other(place);
    // Stops the test here if the other process did not get the lock, since the verdicts below
    // would then mean nothing.
    ASSERT_TRUE(other.Holds()) << other.Answer();

    const PreflightCheck held = CheckLock(place);
    EXPECT_EQ(held.id, "update-lock");
    EXPECT_EQ(held.verdict, Verdict::kBlocking);
    EXPECT_EQ(held.found, "another program is updating this KRM-2468");
    EXPECT_EQ(held.fix, "Wait until it has finished, then start again.");

    other.Release();
    EXPECT_EQ(CheckLock(place).verdict, Verdict::kOk);
}

TEST(UpdateLockCheck, NoDeviceIsUnknown) {
    const PreflightCheck check = CheckLock("");
    EXPECT_EQ(check.verdict, Verdict::kUnknown);
    EXPECT_EQ(check.found, "no KRM-2468 is connected");
}

}  // namespace
}  // namespace krm::test
