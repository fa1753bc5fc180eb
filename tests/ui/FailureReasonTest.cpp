// The reason a failed update gives, from its status and the step it was decided in.
#include <gtest/gtest.h>

#include "device/CommandStatus.h"
#include "ui/FailureReason.h"

namespace krm::test {
namespace {

// One expected mapping. The table fills the fields by position, and `status` and `reason` are both
// ints, so swapping those two would still compile.
struct ReasonRow {
    int status;
    UpdatePhase phase;
    int reason;
};

TEST(FailureReason, FollowsTheStatusAndTheStep) {
    using P = UpdatePhase;
    // The status alone does not settle the reason: kStatusDeviceRefused gives kReasonBlockRefused
    // in kFinishing but kReasonUnexpectedAnswer in kEnteringUpdateMode. The last row pairs the
    // bare number -99 with kIdle and expects kReasonUnexpectedAnswer too.
    const ReasonRow rows[] = {
        {kStatusLinkStopped, P::kWriting, kReasonDeviceLost},
        {kStatusNoLink, P::kEnteringUpdateMode, kReasonDeviceLost},
        {kStatusTimeout, P::kEnteringUpdateMode, kReasonDeviceLost},
        {kStatusNoUpdateMode, P::kWaitingForDevice, kReasonNoUpdateMode},
        {kStatusStepNotAcknowledged, P::kWriting, kReasonBlockRefused},
        {kStatusDeviceRefused, P::kFinishing, kReasonBlockRefused},
        // Command 1 refused four times: no block was sent.
        {kStatusDeviceRefused, P::kEnteringUpdateMode, kReasonUnexpectedAnswer},
        {kStatusFinishNotConfirmed, P::kFinishing, kReasonNotFinished},
        {kStatusStayedInUpdateMode, P::kConfirming, kReasonStayedInUpdateMode},
        {kStatusVersionMismatch, P::kConfirming, kReasonVersionMismatch},
        {kStatusUnexpectedAnswer, P::kWriting, kReasonUnexpectedAnswer},
        {-99, P::kIdle, kReasonUnexpectedAnswer},
    };
    for (const ReasonRow& row : rows) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the message
        // identifies the row, since all of them share this line.
        EXPECT_EQ(FailureReason(row.status, row.phase), row.reason)
            << "status " << row.status << ", step " << static_cast<int>(row.phase);
    }
}

}  // namespace
}  // namespace krm::test
