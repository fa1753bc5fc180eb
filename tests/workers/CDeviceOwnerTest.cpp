// The one owner of the workers, through the session that the tool uses: how it ends during an
// update, and the progress it gathers from the update thread.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/CDeviceModel.h"
#include "firmware/SplitPackage.h"
#include "platform/Clock.h"
#include "resources/PackageBuilder.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "workers/CDeviceSession.h"

namespace krm::test {
namespace {

constexpr uint32_t kOwnerSpeedup = 50;
constexpr uint16_t kRestartOpcode = 0x0001;
constexpr uint8_t kLeaveUpdateMode = 1;
constexpr uint32_t kFindDeviceMs = 5000;
constexpr uint32_t kOwnerUpdateLimitMs = 10 * 60 * 1000;

using Slots = std::array<ComponentSlot, kComponentKinds>;

class CDeviceOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::SetSpeedup(kOwnerSpeedup); }
    void TearDown() override { Clock::SetSpeedup(1); }

    static Slots SplitOf(const std::vector<uint8_t>& package) {
        Slots slots;
        EXPECT_TRUE(SplitPackage(package, slots));
        return slots;
    }
};

int LeaveRequests(const EmulatedDeviceRig& rig) {
    int count = 0;
    for (const auto& request : rig.RequestsOf(kRestartOpcode)) {
        count += request.Kind() == 0 && request.Value() == kLeaveUpdateMode ? 1 : 0;
    }
    return count;
}

// The session ended while the update writes (the tool ending under it): the update thread runs
// to its end on the link it has, so the device is told to leave update mode after the writes and
// comes back in normal mode. A link closed under it leaves the device in its loader.
TEST_F(CDeviceOwnerTest, SessionEndingDuringAnUpdateClosesTheLinkOnlyAfterTheUpdateThreadEnds) {
    // Two reports a clock millisecond: the writing lasts well past the session's end.
    EmulatedDeviceRig rig("report-ms=2");
    const Slots slots =
        SplitOf(PackageBuilder().Add(ComponentBuilder(PackageKind::Uamc, 1 << 20)).Build());
    {
        CDeviceSession session;
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, kFindDeviceMs));
        bool writing = false;
        ASSERT_TRUE(
            session.StartUpdate(UpdateJob::OfSlots(slots), [&](int, const UpdateState& state) {
                writing = state.phase == UpdatePhase::kWriting && state.bytesWritten > 0;
            }));
        ASSERT_TRUE(session.PumpUntil([&] { return writing; }, kOwnerUpdateLimitMs));
    }

    EXPECT_EQ(LeaveRequests(rig), 1) << "the writes were cut off";
    EXPECT_TRUE(AwaitTrue([&] {
        return rig.Device().WithModel([](CDeviceModel& model) {
            return model.IsOnBus() && model.Mode() == ModelMode::Normal;
        });
    })) << "the device was left in its loader";
}

// The owner learns the bytes each entry has accepted from the transfer itself, and adds them up
// over the job; the percentage, made from the entries' progress, only grows to 100.
TEST_F(CDeviceOwnerTest, ProgressAddsTheAcceptedBytesOfEveryEntryAndEndsAtTheWholeJob) {
    EmulatedDeviceRig rig("");
    const Slots slots = SplitOf(PackageBuilder()
                                    .Add(ComponentBuilder(PackageKind::Uamc, 8192))
                                    .Add(ComponentBuilder(PackageKind::Fwup, 4097))
                                    .Build());
    const UpdateJob job = UpdateJob::OfSlots(slots);
    const uint64_t total = uint64_t{job.entries[0].length} + job.entries[1].length;
    CDeviceSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, kFindDeviceMs));
    std::vector<int> percents;
    std::vector<UpdateState> writes;
    ASSERT_TRUE(session.StartUpdate(job, [&](int percent, const UpdateState& state) {
        percents.push_back(percent);
        if (state.phase == UpdatePhase::kWriting) {
            writes.push_back(state);
        }
    }));
    ASSERT_TRUE(
        session.PumpUntil([&] { return session.Result().has_value(); }, kOwnerUpdateLimitMs));
    ASSERT_EQ(session.Result(), 0);

    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Each write reports the block end it was at: whole blocks until the entry's last one.
    for (const UpdateState& state : writes) {
        EXPECT_EQ(state.bytesWritten % 4096, 0u) << "entry " << state.index;
    }
    EXPECT_EQ(session.Progress().totalBytes, total);
    EXPECT_EQ(session.Progress().acceptedBytes, total);
}

}  // namespace
}  // namespace krm::test
