/*
 * Checks the messages that carry worker reports as two integers, in both directions. Reports at
 * the edges of their ranges are encoded, decoded and compared field by field. Hand-built messages
 * that break one rule are then given to all five decoders, and each must return nothing. Together
 * the two tests fix the limits of every field.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device/MessageHeader.h"
#include "workers/WorkerMessages.h"

namespace krm::test {
namespace {

// Each message the workers post survives its encoding.
TEST(WorkerMessagesTest, EveryReportRoundTrips) {
    for (const LinkNotice notice :
         {LinkNotice{kLinkLostNotification, 0}, LinkNotice{4, -7}, LinkNotice{1, INT32_MAX}}) {
        const std::optional<LinkNotice> back = LinkNotice::Decode(notice.Encode());
        // Ends the test here on an empty result, since the next lines dereference it.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, notice.kind);
        EXPECT_EQ(back->value, notice.value);
    }
    // UINT32_MAX accepted bytes must travel as the positive number 4294967295, because the same
    // field holding -1 is refused below.
    for (const ProgressReport progress :
         {ProgressReport{0, 1, 0, 0}, ProgressReport{0, 2, 20, 0},
          ProgressReport{4, 5, 100, 0x500000}, ProgressReport{1, 2, 98, UINT32_MAX}}) {
        const std::optional<ProgressReport> back = ProgressReport::Decode(progress.Encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->index, progress.index);
        EXPECT_EQ(back->count, progress.count);
        EXPECT_EQ(back->value, progress.value);
        EXPECT_EQ(back->acceptedBytes, progress.acceptedBytes);
    }
    // Negative statuses must come back with their sign, although the message carries them as an
    // unsigned 32-bit pattern: the sign-extended form of -18 is among the refused messages.
    for (const int status : {0, -1, -19, INT32_MIN, INT32_MAX}) {
        const std::optional<ResultReport> back =
            ResultReport::Decode(ResultReport{status}.Encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->status, status);
    }
    for (const DeviceMode mode : {kModeUnknown, kModeNoDevice, kModeNormal, kModeUpdate}) {
        const std::optional<ModeReport> back = ModeReport::Decode(ModeReport{mode}.Encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->mode, mode);
    }
    for (const StepReport step : {StepReport{{UpdatePhase::kIdle, 0, 0}, 0},
                                  StepReport{{UpdatePhase::kWriting, 4, 0x4FF000}, UINT32_MAX},
                                  StepReport{{UpdatePhase::kConfirming, 0, UINT32_MAX}, 12345}}) {
        const std::optional<StepReport> back = StepReport::Decode(step.Encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->state, step.state);
        EXPECT_EQ(back->tick, step.tick);
    }
}

struct RejectCase {
    const char* name;
    Message message;
};

class RejectedMessage : public ::testing::TestWithParam<RejectCase> {};

// A message that does not fit is refused by every decoder: the wrong number, values out of range,
// bits where none belong.
TEST_P(RejectedMessage, DecodesToNothing) {
    // The row's message is wrong for its own kind, and the other four decoders must refuse it by
    // its number.
    const Message& message = GetParam().message;
    EXPECT_FALSE(LinkNotice::Decode(message));
    EXPECT_FALSE(ProgressReport::Decode(message));
    EXPECT_FALSE(ResultReport::Decode(message));
    EXPECT_FALSE(ModeReport::Decode(message));
    EXPECT_FALSE(StepReport::Decode(message));
}

// Packs the fields as the progress message does, without checking them, so that rows can hold
// values no valid report has. Progress(101, 1, 0) gives 0x650100: 0x65 is 101, then count 1, then
// index 0.
constexpr uintptr_t Progress(uintptr_t value, uintptr_t count, uintptr_t index) {
    return value << 16 | count << 8 | index;
}

// Many rows sit one step past a value that the round trip accepts: progress 101 against 100, 6
// entries against 5, step index 5 against 4. An index equal to the count is refused too, as
// indexes start at 0. The shifts by 32 set the lowest bit that a 32-bit field cannot hold, which a
// decoder that merely truncated would miss, and they need 64-bit message parameters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedMessage,
    ::testing::Values(
        RejectCase{"OtherNumber", Message{kAppMessage + 2, 0, 0}},
        RejectCase{"WindowMessage", Message{kQuitMessage, 0, 0}},
        RejectCase{"NoticeKindBeyond32Bits", Message{LinkNotice::kId, uintptr_t{1} << 32, 0}},
        RejectCase{"NoticeValueBeyond32Bits", Message{LinkNotice::kId, 1, intptr_t{1} << 32}},
        RejectCase{"ProgressAbove100", Message{ProgressReport::kId, Progress(101, 1, 0), 0}},
        RejectCase{"ProgressWithoutEntries", Message{ProgressReport::kId, Progress(5, 0, 0), 0}},
        RejectCase{"ProgressIndexPastCount", Message{ProgressReport::kId, Progress(5, 2, 2), 0}},
        RejectCase{"ProgressMoreEntriesThanKinds",
                   Message{ProgressReport::kId, Progress(5, 6, 0), 0}},
        RejectCase{"ProgressNegativeBytes", Message{ProgressReport::kId, Progress(5, 1, 0), -1}},
        RejectCase{"ProgressBytesBeyond32Bits",
                   Message{ProgressReport::kId, Progress(5, 1, 0), intptr_t{1} << 32}},
        RejectCase{"ResultSignExtended",
                   Message{ResultReport::kId, static_cast<uintptr_t>(intptr_t{-18}), 0}},
        RejectCase{"ResultWithLParam", Message{ResultReport::kId, 0, 1}},
        RejectCase{"ModeBelowUnknown", Message{ModeReport::kId, static_cast<uint32_t>(-2), 0}},
        RejectCase{"ModeAboveUpdate", Message{ModeReport::kId, 3, 0}},
        RejectCase{"ModeWithLParam", Message{ModeReport::kId, 1, 1}},
        RejectCase{"StepPhasePastConfirming", Message{StepReport::kId, 7, 0}},
        RejectCase{"StepIndexPastKinds", Message{StepReport::kId, uintptr_t{5} << 8, 0}},
        RejectCase{"StepNegativeTick", Message{StepReport::kId, 0, -1}},
        RejectCase{"StepTickBeyond32Bits", Message{StepReport::kId, 0, intptr_t{1} << 32}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

}  // namespace
}  // namespace krm::test
