/*
 * Exercises the sending of a sub-file to an emulated loader: a start message, the payload in
 * blocks, then a number of step messages. Write puts the sub-file, the step values and their count
 * into the shared `block` and runs WriteSubFile on the fixture's channel. The loader records the
 * requests it gets by opcode, and Replace swaps its answer to one opcode, which is how the tests
 * provoke refusals, silence, late notices and unplugging. A step needs two things in order, an
 * acknowledgement and then a completion notice, and the two fail in different ways. Results are
 * judged by the returned status, the recorded requests and the `progress` values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <thread>

#include "device/CommandStatus.h"
#include "device/TransferCommands.h"
#include "platform/Clock.h"
#include "resources/ComponentBuilder.h"
#include "resources/SubFile.h"
#include "tests/device/TransferFixture.h"

namespace krm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Request = std::vector<uint8_t>;

// Byte i holds (3 + i) modulo 256: the first is 3, and byte 253 wraps to 0. The pattern repeats
// every 256 bytes, so blocks of 4096 begin alike and only their offsets tell them apart.
std::vector<uint8_t> Payload(size_t size) {
    std::vector<uint8_t> payload(size);
    std::iota(payload.begin(), payload.end(), uint8_t{3});
    return payload;
}

// The step's value travels in the message header itself, so this list, in sending order, shows
// both which steps ran and in what sequence.
std::vector<uint8_t> StepValues(const std::vector<Request>& steps) {
    std::vector<uint8_t> values;
    for (const Request& step : steps) {
        values.push_back(MessageHeader::Read(step.data()).value);
    }
    return values;
}

class TransferSubFileTest : public TransferFixture {
  protected:
    // Steps 0x11, 0x22, ... in block bytes 8 to 15; `count` of them run.
    int Write(const std::vector<uint8_t>& subFile, int32_t count) {
        PutData(subFile);
        for (size_t i = 0; i < 8; ++i) {
            // Gives 0x11 for i = 0 up to 0x88 for i = 7. The values differ from each other, so a
            // skipped, repeated or swapped step shows in StepValues.
            block.bytes[8 + i] = static_cast<uint8_t>(0x11 * (i + 1));
        }
        // The cast keeps the bit pattern: -3 is stored as 0xFFFFFFFD. The count has to be read
        // back as signed for the negative case in StepCounts to mean no steps.
        block.SetU32(16, static_cast<uint32_t>(count));
        return WriteSubFile(channel.get(), &block);
    }

    // The 100 bytes fit in one block and one step follows, so a test that replaces the step's
    // answer sees its effect alone in the result.
    int WriteWithOneStep() { return Write(BuildSubFile(Payload(100)), 1); }
};

// 5000 bytes make two blocks, 4096 and 904 bytes long, so the test covers a full block as well as
// a short last one.
TEST_F(TransferSubFileTest, SendsStartPayloadBlocksAndEachStepInOrder) {
    const std::vector<uint8_t> payload = Payload(5000);
    const std::vector<uint8_t> subFile = BuildSubFile(payload, 0x01020304);

    ASSERT_EQ(Write(subFile, 3), kStatusOk);

    const std::vector<Request> starts = loader->Requests(TransferLoader::kSubFileStart);
    ASSERT_EQ(starts.size(), 1u);
    // The payload length at byte 8 takes four bytes and the checksum at byte 12 takes two, which
    // ends the message at 14.
    EXPECT_EQ(starts[0].size(), 14u);
    EXPECT_EQ(ReadU32(starts[0], 8), 5000u);
    EXPECT_EQ(ReadU16(starts[0], 12), GeneratorCrc16(payload));
    const std::vector<Request> blocks = loader->Requests(TransferLoader::kSubFileBlock);
    ASSERT_EQ(blocks.size(), 2u);
    // A block states its offset in the payload at byte 8; the second starts where the first 4096
    // bytes ended.
    EXPECT_EQ(ReadU32(blocks[1], 8), 4096u);
    EXPECT_EQ(loader->Image(), payload) << "the payload only, without the sub-file header";
    const std::vector<Request> steps = loader->Requests(TransferLoader::kSubFileStep);
    EXPECT_THAT(StepValues(steps), ElementsAre(0x11, 0x22, 0x33));
    for (const Request& step : steps) {
        // A step has no payload: the message is the header and nothing more.
        EXPECT_EQ(step.size(), MessageHeader::kSize);
        EXPECT_EQ(MessageHeader::Read(step.data()).kind, kKindWrite);
    }
    // 21 comes with the start, 84 after the first block (21 + 77 * 4096 / 5000, rounded down), 98
    // after the last block and 100 at the end. The three steps report no values of their own.
    EXPECT_THAT(progress, ElementsAre(21, 84, 98, 100));
    EXPECT_EQ(device->Requests().size(), 1 + 2 + 3u) << "nothing else was sent";
}

// `steps` lists the step values expected at the loader; it stays empty both where no step is due
// and where the count is refused.
struct StepCountCase {
    int32_t count;
    int result;
    std::vector<uint8_t> steps;
};

// The fixture is already a test class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class StepCounts : public TransferSubFileTest,
                   public ::testing::WithParamInterface<StepCountCase> {};

TEST_P(StepCounts, RunThatManyStepsOrNoneOrRefuse) {
    EXPECT_EQ(Write(BuildSubFile(Payload(100)), GetParam().count), GetParam().result);
    EXPECT_THAT(StepValues(loader->Requests(TransferLoader::kSubFileStep)),
                ElementsAreArray(GetParam().steps));
}

// Zero and negative counts succeed without steps. Eight uses up bytes 8 to 15; a ninth value would
// come from byte 16, where the count itself lies, so 9 is refused and not cut down to 8.
INSTANTIATE_TEST_SUITE_P(
    Counts, StepCounts,
    ::testing::Values(StepCountCase{0, kStatusOk, {}}, StepCountCase{-3, kStatusOk, {}},
                      StepCountCase{1, kStatusOk, {0x11}},
                      StepCountCase{8, kStatusOk, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
                      StepCountCase{9, kStatusBadParameter, {}}));

TEST_F(TransferSubFileTest, ZeroStepsEndRightAfterTheBlocks) {
    ASSERT_EQ(Write(BuildSubFile(Payload(5000)), 0), kStatusOk);
    // Guards the back() below, which is undefined on an empty list.
    ASSERT_FALSE(device->Requests().empty());
    EXPECT_EQ(MessageHeader::Read(device->Requests().back().data()).opcode,
              TransferLoader::kSubFileBlock);
    EXPECT_EQ(progress.back(), 100);
}

// The start message is sent even with nothing to follow it, with length 0 and checksum 0. Progress
// goes from 21 straight to 100, because 98 belongs to the last block and there is none.
TEST_F(TransferSubFileTest, EmptyPayloadSendsNoBlockAndStillRunsTheSteps) {
    ASSERT_EQ(Write(BuildSubFile({}), 2), kStatusOk);
    const std::vector<Request> starts = loader->Requests(TransferLoader::kSubFileStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(ReadU32(starts[0], 8), 0u);
    EXPECT_EQ(ReadU16(starts[0], 12), 0x0000);
    EXPECT_THAT(loader->Requests(TransferLoader::kSubFileBlock), IsEmpty());
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStep).size(), 2u);
    EXPECT_THAT(progress, ElementsAre(21, 100));
}

// Completion notices.

TEST_F(TransferSubFileTest, NoticeBehindTheAcknowledgementCountsForItsStep) {
    // The loader sends each notice right behind its acknowledgement, before the wait begins.
    EXPECT_EQ(Write(BuildSubFile(Payload(10)), 8), kStatusOk);
    // Exactly eight requests for eight steps: no step had to be repeated because its notice came
    // early.
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStep).size(), 8u);
}

// The notice comes once the acknowledgement has been read and taken: the channel holds no
// message, and the step waits on the completion event alone.
TEST_F(TransferSubFileTest, NoticeAfterTheWaitBeganCountsForItsStep) {
    // Declared outside the handler so the threads outlive it; they must be joined before this
    // vector goes, since destroying a joinable std::thread ends the program.
    std::vector<std::thread> late;
    loader->Replace(
        TransferLoader::kSubFileStep, [this, &late](TransferLoader& self, const Request&, int) {
            self.Acknowledge(TransferLoader::kSubFileStep);
            late.emplace_back([this, &self] {
                // An idle reader together with a cleared completion event means the
                // acknowledgement has been consumed. Sending the notice sooner would repeat the
                // previous test's case.
                EXPECT_TRUE(AwaitTrue([this] {
                    return bus.ReaderIdle(device->Path()) && !channel->CompletionEvent().IsSet();
                }));
                self.SendNotice(0);
            });
            return true;
        });
    // The result is kept and checked after the joins, so the threads are finished with the loader
    // and channel before the test goes on.
    const int result = Write(BuildSubFile(Payload(10)), 2);
    for (std::thread& thread : late) {
        thread.join();
    }
    EXPECT_EQ(result, kStatusOk);
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStep).size(), 2u);
}

TEST_F(TransferSubFileTest, NoticeCountsWhenTheDeviceLeavesRightBehindIt) {
    loader->Replace(TransferLoader::kSubFileStep,
                    [this](TransferLoader& self, const Request&, int) {
                        self.Acknowledge(TransferLoader::kSubFileStep);
                        // The notice has to go out before the unplugging: the test shows that one
                        // already received still counts once the link is down.
                        self.SendNotice(0);
                        self.Device().Unplug();
                        // The link has stopped before the step looks for its notice.
                        AwaitLinkStopped();
                        return true;
                    });
    EXPECT_EQ(WriteWithOneStep(), kStatusOk);
}

// `afterAcknowledgement` is what the loader does right after a good acknowledgement, so `result`
// depends on the wait for the notice alone.
struct NoticeCase {
    std::string name;
    std::function<void(TransferLoader&)> afterAcknowledgement;
    int result;
};

class StepNotice : public TransferSubFileTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(StepNotice, OnlyACompletionNoticeWithResultZeroEndsTheStep) {
    loader->Replace(TransferLoader::kSubFileStep, [](TransferLoader& self, const Request&, int) {
        self.Acknowledge(TransferLoader::kSubFileStep);
        GetParam().afterAcknowledgement(self);
        return true;
    });
    EXPECT_EQ(WriteWithOneStep(), GetParam().result);
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStep).size(), 1u) << "never re-sent";
    // 100 is reported only when the step was confirmed; on failure the last value is the one from
    // the blocks.
    EXPECT_EQ(progress.back() == 100, GetParam().result == kStatusOk);
}

// A notice with a non-zero result and a second acknowledgement in its place both count as
// unconfirmed, while silence and a lost link have statuses of their own. NoneInTime speeds up the
// clock only after the acknowledgement, so the time runs out in the wait for the notice.
INSTANTIATE_TEST_SUITE_P(
    Notices, StepNotice,
    ::testing::Values(
        NoticeCase{"ResultZero", [](TransferLoader& l) { l.SendNotice(0); }, kStatusOk},
        NoticeCase{"ResultNotZero", [](TransferLoader& l) { l.SendNotice(5); },
                   kStatusFinishNotConfirmed},
        NoticeCase{"AnswerInstead",
                   [](TransferLoader& l) { l.Acknowledge(TransferLoader::kSubFileStep); },
                   kStatusFinishNotConfirmed},
        NoticeCase{"NoneInTime", [](TransferLoader&) { Clock::SetSpeedup(1000); }, kStatusTimeout},
        NoticeCase{"LinkLost", [](TransferLoader& l) { l.Device().Unplug(); }, kStatusLinkStopped}),
    [](const auto& testCase) { return testCase.param.name; });

struct AcknowledgementCase {
    std::string name;
    std::function<void(TransferLoader&)> answer;
};

class StepAcknowledgement : public TransferSubFileTest,
                            public ::testing::WithParamInterface<AcknowledgementCase> {};

// A missing or unusable acknowledgement makes the step go out once more, two requests in all,
// whereas a failed notice after a good acknowledgement is not retried.
TEST_P(StepAcknowledgement, StepIsTriedTwiceThenFails) {
    loader->Replace(TransferLoader::kSubFileStep, [](TransferLoader& self, const Request&, int) {
        GetParam().answer(self);
        return true;
    });
    EXPECT_EQ(WriteWithOneStep(), kStatusFinishNotConfirmed);
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStep).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StepAcknowledgement,
    ::testing::Values(AcknowledgementCase{"NoticeAheadOfTheAcknowledgement",
                                          [](TransferLoader& l) {
                                              // The order is wrong on purpose: the notice takes
                                              // the place where the acknowledgement is due, and
                                              // the proper one behind it does not rescue the
                                              // attempt.
                                              l.SendNotice(0);
                                              l.Acknowledge(TransferLoader::kSubFileStep);
                                              // Read both before the retry starts, or the
                                              // acknowledgement answers the retry instead.
                                              l.Device().AwaitInputRead();
                                          }},
                      AcknowledgementCase{"WithPayload",
                                          [](TransferLoader& l) {
                                              // An acknowledgement with payload is the form used
                                              // for blocks; a step's must carry none. The valid
                                              // notice after it does not make up for that.
                                              l.AcknowledgeBlock(TransferLoader::kSubFileStep, 0);
                                              l.SendNotice(0);
                                          }},
                      AcknowledgementCase{"Refused",
                                          [](TransferLoader& l) {
                                              l.Answer(kKindWriteAnswer,
                                                       TransferLoader::kSubFileStep, {}, 0x01);
                                              l.SendNotice(0);
                                          }},
                      AcknowledgementCase{"None",
                                          [](TransferLoader&) { Clock::SetSpeedup(1000); }}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(TransferSubFileTest, LinkLossIsSuppressedWhileItRunsAndNotReportedOnUnplug) {
    std::vector<int> flags;
    loader->Replace(TransferLoader::kSubFileStep,
                    [this, &flags](TransferLoader& self, const Request&, int seen) {
                        // Sampled inside the handler, while WriteSubFile is still running;
                        // afterwards the flag is already cleared.
                        flags.push_back(channel->LinkLossSuppressed());
                        // `seen` counts the earlier requests from 0, so the link goes at the
                        // second of three steps. The first returns false and gets the loader's
                        // usual answer.
                        if (seen == 1) {
                            self.Device().Unplug();
                            return true;
                        }
                        return false;
                    });
    EXPECT_EQ(Write(BuildSubFile(Payload(5000)), 3), kStatusLinkStopped);
    EXPECT_THAT(flags, ElementsAre(1, 1));
    EXPECT_FALSE(channel->LinkLossSuppressed());
    // Closing before the list is read means a report made during closing would show up as well.
    channel->Close();
    EXPECT_THAT(Notifications(), IsEmpty());
}

TEST_F(TransferSubFileTest, LastBlockResultAndRetriesFailLikeAComponentWrite) {
    loader->Replace(TransferLoader::kSubFileBlock,
                    [](TransferLoader& self, const Request& request, int seen) {
                        // Only the second block, the last of 5000 bytes, gets result 0x01. The
                        // transfer then fails before a step is sent.
                        self.TakeBlockAnswering(request, seen == 1 ? 0x01 : 0x00);
                        return true;
                    });
    EXPECT_EQ(Write(BuildSubFile(Payload(5000)), 2), kStatusStepNotAcknowledged);
    EXPECT_THAT(loader->Requests(TransferLoader::kSubFileStep), IsEmpty());

    loader->Replace(TransferLoader::kSubFileStart, [](TransferLoader& self, const Request&, int) {
        self.AcknowledgeBlock(TransferLoader::kSubFileStart, 0);
        return true;
    });
    EXPECT_EQ(Write(BuildSubFile(Payload(5000)), 2), kStatusStepNotAcknowledged);
    // One start came from the first Write above and three from the second, which tried it three
    // times before giving up.
    EXPECT_EQ(loader->Requests(TransferLoader::kSubFileStart).size(), 1u + 3u);
}

// Sub-files refused before anything is sent.

std::vector<uint8_t> Edited(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    // The vector was passed by value, so only this copy changes. `at` must lie inside it, as the
    // index is not checked.
    bytes[at] = value;
    return bytes;
}

struct RejectCase {
    std::string name;
    std::vector<uint8_t> bytes;
};

class RejectedSubFile : public TransferSubFileTest,
                        public ::testing::WithParamInterface<RejectCase> {};

// The refusal comes before the first message, before the first progress value and leaves no
// link-loss suppression behind.
TEST_P(RejectedSubFile, IsNeverAnnounced) {
    EXPECT_EQ(Write(GetParam().bytes, 2), kStatusComponentRejected);
    EXPECT_THAT(device->Written(), IsEmpty());
    EXPECT_THAT(progress, IsEmpty());
    EXPECT_FALSE(channel->LinkLossSuppressed());
}

std::vector<uint8_t> OversizedSubFile() {
    // 0x100001 is 1048577, one byte more than 1 MiB.
    return BuildSubFile(std::vector<uint8_t>(0x100001, 0x42));
}

std::vector<uint8_t> LongerThanDeclared() {
    std::vector<uint8_t> bytes = BuildSubFile(Payload(100));
    // The header still declares 100 bytes, so the added one lies beyond the declared end.
    bytes.push_back(0);
    return bytes;
}

// Three cases change one byte of a valid file: DeclaredLength, for one, states 99 where 100 bytes
// follow. HeaderCut stops after four bytes, and Component is a complete package of a different
// kind.
INSTANTIATE_TEST_SUITE_P(
    Files, RejectedSubFile,
    ::testing::Values(RejectCase{"Magic", Edited(BuildSubFile(Payload(100)), 0, 'X')},
                      RejectCase{"Format", Edited(BuildSubFile(Payload(100)), 16, '3')},
                      RejectCase{"DeclaredLength", Edited(BuildSubFile(Payload(100)), 20, 99)},
                      RejectCase{"LongerThanDeclared", LongerThanDeclared()},
                      RejectCase{"PayloadOverLimit", OversizedSubFile()},
                      RejectCase{"HeaderCut", std::vector<uint8_t>{'S', 'I', 'A', 'M'}},
                      RejectCase{"Empty", {}},
                      RejectCase{"Component", ComponentBuilder(PackageKind::Fwup, 4096).Build()}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(TransferSubFileTest, MissingArgumentsAreRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(WriteSubFile(channel.get(), nullptr), kStatusBadParameter);
    const std::vector<uint8_t> subFile = BuildSubFile(Payload(10));
    PutData(subFile);
    // The block is valid here, so kStatusNoLink can only come from the null channel.
    EXPECT_EQ(WriteSubFile(nullptr, &block), kStatusNoLink);
    EXPECT_EQ(TransferSubFile(channel.get(), nullptr, 10, {}, nullptr, 0), kStatusBadParameter);
    EXPECT_THAT(device->Written(), IsEmpty());
}

}  // namespace
}  // namespace krm::test
