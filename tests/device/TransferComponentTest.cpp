/*
 * Drives the component transfer from start to finish against a loader on the device side that
 * records requests and lets a test replace its reaction to one opcode. A successful write sends
 * one start, the blocks in ascending offset order and one finish, and reports progress along the
 * way. The tests vary one thing at a time: block sizes, time-outs, bad answers, exhausted
 * attempts, invalid components or a lost link. They then inspect the recorded requests, the
 * progress values and the channel's link-loss flag. Clock speed-up keeps the long waits short.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "device/CommandStatus.h"
#include "device/TransferCommands.h"
#include "platform/Clock.h"
#include "resources/ComponentBuilder.h"
#include "tests/device/TransferFixture.h"

namespace krm::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Request = std::vector<uint8_t>;

// The result points into the request, which must outlive it and be at least as long as a header.
std::span<const uint8_t> Payload(const Request& request) {
    return std::span<const uint8_t>(request).subspan(MessageHeader::kSize);
}

// A block's payload starts with its 32-bit offset, so this list shows both the order and the
// repeats of blocks.
std::vector<uint32_t> BlockOffsets(const std::vector<Request>& blocks) {
    std::vector<uint32_t> offsets;
    for (const Request& request : blocks) {
        offsets.push_back(ReadU32(Payload(request), 0));
    }
    return offsets;
}

class TransferComponentTest : public TransferFixture {
  protected:
    // The data has to be in place before the call, because WriteComponent receives just the
    // channel and the block.
    int Write(const std::vector<uint8_t>& component) {
        PutData(component);
        return WriteComponent(channel.get(), &block);
    }
};

// Block boundaries.

struct BoundaryCase {
    PackageKind kind;
    uint32_t size;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // offset, byte count
};

class BlockBoundaries : public TransferComponentTest,
                        public ::testing::WithParamInterface<BoundaryCase> {};

// Follows one undisturbed transfer. Each block is compared with its slice of the component, and
// the image assembled by the loader with the whole.
TEST_P(BlockBoundaries, SendsStartChecksummedBlocksInOrderThenFinish) {
    const BoundaryCase& c = GetParam();
    const std::vector<uint8_t> component = ComponentBuilder(c.kind, c.size).Build();
    const std::vector<uint8_t> original = component;
    PutData(component);
    const CommandBlock before = block;

    ASSERT_EQ(WriteComponent(channel.get(), &block), kStatusOk);

    const std::vector<Request> starts = loader->Requests(TransferLoader::kComponentStart);
    ASSERT_EQ(starts.size(), 1u);
    // 8 header bytes and 7 payload bytes: the target code at 0, the size at 1 to 4 and the
    // checksum at 5 and 6.
    EXPECT_EQ(starts[0].size(), 15u);
    EXPECT_EQ(ReadU32(Payload(starts[0]), 1), c.size);
    // This checksum covers the whole component; those in the blocks cover their own bytes only.
    EXPECT_EQ(ReadU16(Payload(starts[0]), 5), GeneratorCrc16(component));

    const std::vector<Request> blocks = loader->Requests(TransferLoader::kComponentBlock);
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [offset, count] = c.blocks[i];
        const MessageHeader header = MessageHeader::Read(blocks[i].data());
        EXPECT_EQ(header.kind, kKindWrite);
        EXPECT_EQ(header.value, 0);
        EXPECT_EQ(header.target, 0);
        // The offset takes 4 bytes and the checksum 2, so a full block of 4096 bytes has a length
        // of 4102.
        EXPECT_EQ(header.length, count + 6) << "block " << i;
        EXPECT_EQ(ReadU32(Payload(blocks[i]), 0), offset) << "block " << i;
        const std::span<const uint8_t> expected(component.data() + offset, count);
        EXPECT_EQ(ReadU16(Payload(blocks[i]), 4), GeneratorCrc16(expected)) << "block " << i;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Payload(blocks[i]).begin() + 6));
    }

    const std::vector<Request> finishes = loader->Requests(TransferLoader::kComponentFinish);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].size(), MessageHeader::kSize);
    EXPECT_EQ(loader->Image(), component);
    EXPECT_EQ(component, original) << "the caller's component is only read";
    EXPECT_EQ(block.bytes, before.bytes) << "the command has no results";
    EXPECT_EQ(block.pointers.data, before.pointers.data);
    EXPECT_EQ(device->Requests().size(), 2 + c.blocks.size()) << "nothing else was sent";
}

// The sizes sit around the block limit of 4096. An exact multiple must not produce an empty last
// block, and one byte more needs a second block of 1 byte. The last case is 12288 + 600 bytes,
// which gives three full blocks and a remainder.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockBoundaries,
    ::testing::Values(BoundaryCase{PackageKind::Fwup, 4096, {{0, 4096}}},
                      BoundaryCase{PackageKind::Fwup, 4097, {{0, 4096}, {4096, 1}}},
                      BoundaryCase{PackageKind::Fwup, 4095, {{0, 4095}}},
                      BoundaryCase{PackageKind::Agpf, 100, {{0, 100}}},
                      BoundaryCase{PackageKind::Uamc, 8192, {{0, 4096}, {4096, 4096}}},
                      BoundaryCase{PackageKind::Fqi,
                                   3 * 4096 + 600,
                                   {{0, 4096}, {4096, 4096}, {8192, 4096}, {12288, 600}}}));

// Per-kind target codes and finish time-outs.

struct KindCase {
    PackageKind kind;
    uint8_t targetCode;
    uint32_t finishTimeoutMs;
};

class KindConstants : public TransferComponentTest,
                      public ::testing::WithParamInterface<KindCase> {};

// Measures the time-out from outside: the first finish stays unanswered, so the distance between
// the first and the second finish request is the time waited.
TEST_P(KindConstants, StartCarriesTheTargetCodeAndFinishWaitsTheKindsTimeOut) {
    // A wait never ends early; this much later still tells every time-out from the next one.
    constexpr uint32_t kLatenessMs = 30000;
    const KindCase& c = GetParam();
    std::vector<uint32_t> finishTicks;
    // A replacement receives the number of earlier requests with that opcode, so 0 stands for the
    // first. Returning true means it has dealt with the request itself; returning false leaves it
    // to the loader's normal reaction.
    loader->Replace(TransferLoader::kComponentFinish,
                    [&finishTicks](TransferLoader&, const Request&, int seen) {
                        // Speeds up the clock when the wait begins. At factor 100 the longest
                        // time-out, 391500 ms, passes in about 4 seconds.
                        if (seen == 0) {
                            Clock::SetSpeedup(100);
                        }
                        finishTicks.push_back(Clock::TickCount());
                        return seen == 0;  // the first finish goes unanswered
                    });

    ASSERT_EQ(Write(ComponentBuilder(c.kind, 2000).Build()), kStatusOk);

    const std::vector<Request> starts = loader->Requests(TransferLoader::kComponentStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Payload(starts[0])[0], c.targetCode);
    ASSERT_EQ(finishTicks.size(), 2u);
    // Unsigned subtraction gives the right distance even if the tick counter wraps between the two
    // readings.
    const uint32_t waited = finishTicks[1] - finishTicks[0];
    EXPECT_GE(waited, c.finishTimeoutMs);
    // The closest two different time-outs, 39240 and 78480, are 39240 ms apart, so an allowance of
    // 30000 cannot mix them up. At factor 100 it leaves 300 ms of real delay.
    EXPECT_LT(waited, c.finishTimeoutMs + kLatenessMs);
}

// Tipa and Agpf share a time-out and are told apart by their target codes 0 and 1.
INSTANTIATE_TEST_SUITE_P(Kinds, KindConstants,
                         ::testing::Values(KindCase{PackageKind::Tipa, 0, 39240},
                                           KindCase{PackageKind::Uamc, 3, 391500},
                                           KindCase{PackageKind::Fwup, 2, 78480},
                                           KindCase{PackageKind::Fqi, 4, 235340},
                                           KindCase{PackageKind::Agpf, 1, 39240}));

// Five waits of 391500 ms are nearly 33 minutes, which factor 2000 shortens to about one second.
// The value 100 must be absent, because it stands for a confirmed finish.
TEST_F(TransferComponentTest, UnansweredFinishIsTriedFiveTimesThenFails) {
    loader->Replace(TransferLoader::kComponentFinish, [](TransferLoader&, const Request&, int) {
        Clock::SetSpeedup(2000);
        return true;
    });
    EXPECT_EQ(Write(ComponentBuilder(PackageKind::Uamc, 2000).Build()), kStatusFinishNotConfirmed);
    EXPECT_EQ(loader->Requests(TransferLoader::kComponentFinish).size(), 5u);
    EXPECT_THAT(progress, ::testing::Not(::testing::Contains(100)));
}

// Progress values.

struct ProgressCase {
    PackageKind kind;
    uint32_t size;
    std::vector<int> values;
};

class ProgressSequence : public TransferComponentTest,
                         public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressSequence, ReportsStartGrowingBlockValuesAndDone) {
    ASSERT_EQ(Write(ComponentBuilder(GetParam().kind, GetParam().size).Build()), kStatusOk);
    EXPECT_EQ(progress, GetParam().values);
}

// The block values equal 21 + 77 * sent / size, rounded down. For 4097 bytes the first block gives
// 21 + 77 * 4096 / 4097 = 97 and the last byte 98. Ten blocks climb by 7 or 8 at a time. The 100
// follows the finish.
INSTANTIATE_TEST_SUITE_P(Sizes, ProgressSequence,
                         ::testing::Values(ProgressCase{PackageKind::Agpf, 100, {21, 98, 100}},
                                           ProgressCase{PackageKind::Fwup, 4096, {21, 98, 100}},
                                           ProgressCase{PackageKind::Fwup, 4097, {21, 97, 98, 100}},
                                           ProgressCase{
                                               PackageKind::Fwup,
                                               10 * 4096,
                                               {21, 28, 36, 44, 51, 59, 67, 74, 82, 90, 98, 100}}));

// A million bytes make 245 blocks but only 78 values from 21 to 98, so several blocks share a
// value and repeats must be left out.
TEST_F(TransferComponentTest, LargeComponentReportsEachValueOnceAndDoneOnlyAfterTheFinish) {
    size_t reportedBeforeFinish = 0;
    loader->Replace(TransferLoader::kComponentFinish,
                    [this, &reportedBeforeFinish](TransferLoader&, const Request&, int) {
                        // Remembers how much had been reported when the finish request arrived.
                        // Exactly one more value, the 100, may follow.
                        reportedBeforeFinish = progress.size();
                        return false;
                    });
    ASSERT_EQ(Write(ComponentBuilder(PackageKind::Uamc, 1'000'000).Build()), kStatusOk);

    ASSERT_EQ(reportedBeforeFinish + 1, progress.size());
    EXPECT_EQ(progress.front(), 21);
    EXPECT_EQ(progress[progress.size() - 2], 98);
    EXPECT_EQ(progress.back(), 100);
    // Looks for a neighbouring pair whose left value is not smaller than the right one; finding
    // none proves strict growth.
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<int>()),
              progress.end())
        << "strictly growing";
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 99), 0);
    EXPECT_EQ(progress.size(), 79u) << "every value from 21 to 98, then 100";
}

// Answers that are not accepted.

struct BadAnswerCase {
    std::string name;
    std::function<void(TransferLoader&)> answer;
};

class BadBlockAnswer : public TransferComponentTest,
                       public ::testing::WithParamInterface<BadAnswerCase> {};

// The second block request gets the bad answer and the others are handled normally. The transfer
// must repeat that block and then go on as if nothing had happened.
TEST_P(BadBlockAnswer, BlockIsSentAgainAtTheSameOffset) {
    loader->Replace(TransferLoader::kComponentBlock,
                    [](TransferLoader& self, const Request&, int seen) {
                        // The first request counts as 0, so 1 is the first attempt at offset 4096
                        // and 2 is its repetition.
                        if (seen != 1) {
                            Clock::SetSpeedup(1);  // real time-outs again after a waited one
                            return false;
                        }
                        GetParam().answer(self);
                        return true;
                    });
    const std::vector<uint8_t> component = ComponentBuilder(PackageKind::Fwup, 3 * 4096).Build();

    ASSERT_EQ(Write(component), kStatusOk);

    const std::vector<Request> blocks = loader->Requests(TransferLoader::kComponentBlock);
    EXPECT_THAT(BlockOffsets(blocks), ElementsAreArray({0u, 4096u, 4096u, 8192u}));
    EXPECT_EQ(blocks[1], blocks[2]) << "same offset, checksum and bytes";
    // The loader did not take the block on the bad attempt, so the image is complete only because
    // the block was sent again.
    EXPECT_EQ(loader->Image(), component);
}

// A block is accepted through a write answer with the block's opcode, a success status and one
// payload byte. Each answer here breaks one of these conditions, and the last two cases send a
// notice or nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadBlockAnswer,
    ::testing::Values(
        BadAnswerCase{"LengthZero",
                      [](TransferLoader& l) { l.Acknowledge(TransferLoader::kComponentBlock); }},
        BadAnswerCase{"LengthTwo",
                      [](TransferLoader& l) {
                          const uint8_t two[2] = {0, 0};
                          l.Answer(kKindWriteAnswer, TransferLoader::kComponentBlock, two);
                      }},
        BadAnswerCase{"ReadAnswerKind",
                      [](TransferLoader& l) {
                          const uint8_t one[1] = {0};
                          l.Answer(kKindReadAnswer, TransferLoader::kComponentBlock, one);
                      }},
        BadAnswerCase{
            "OtherOpcode",
            [](TransferLoader& l) { l.AcknowledgeBlock(TransferLoader::kComponentStart, 0); }},
        BadAnswerCase{"RefusedStatus",
                      [](TransferLoader& l) {
                          // The payload is what an accepted answer would carry; the refusal lies
                          // solely in the status of the header.
                          const uint8_t one[1] = {0};
                          l.Answer(kKindWriteAnswer, TransferLoader::kComponentBlock, one, 0x01);
                      }},
        BadAnswerCase{"CompletionNotice", [](TransferLoader& l) { l.SendNotice(0); }},
        BadAnswerCase{"NoAnswer", [](TransferLoader&) { Clock::SetSpeedup(1000); }}),
    [](const auto& testCase) { return testCase.param.name; });

// The step whose answers are spoiled, the attempts it gets, the resulting status, and the number
// of block requests seen in total.
struct RetryCase {
    uint16_t opcode;
    size_t attempts;
    int result;
    size_t blocksSent;
};

class RetriesRunOut : public TransferComponentTest,
                      public ::testing::WithParamInterface<RetryCase> {};

// Every attempt at the chosen step is answered in a form that does not count, so the step has to
// use up its attempts. Later steps must then not start.
TEST_P(RetriesRunOut, StepFailsAfterItsAttemptsAndNothingFollows) {
    const RetryCase& c = GetParam();
    loader->Replace(c.opcode, [](TransferLoader& self, const Request& request, int) {
        // Accepted only with one payload byte for a block and none otherwise: swap the two.
        const uint16_t opcode = MessageHeader::Read(request.data()).opcode;
        if (opcode == TransferLoader::kComponentBlock) {
            self.Acknowledge(opcode);
        } else {
            self.AcknowledgeBlock(opcode, 0);
        }
        return true;
    });

    EXPECT_EQ(Write(ComponentBuilder(PackageKind::Fwup, 2 * 4096).Build()), c.result);

    EXPECT_EQ(loader->Requests(c.opcode).size(), c.attempts);
    EXPECT_EQ(loader->Requests(TransferLoader::kComponentBlock).size(), c.blocksSent);
    if (c.opcode != TransferLoader::kComponentFinish) {
        EXPECT_THAT(loader->Requests(TransferLoader::kComponentFinish), IsEmpty());
    }
    EXPECT_THAT(progress, ::testing::Not(::testing::Contains(100)));
}

// The start gets 3 attempts, a block and the finish 5. In the block case the five requests are all
// for the first block, so the second is not reached. In the finish case both blocks went through
// once.
INSTANTIATE_TEST_SUITE_P(
    Steps, RetriesRunOut,
    ::testing::Values(RetryCase{TransferLoader::kComponentStart, 3, kStatusStepNotAcknowledged, 0},
                      RetryCase{TransferLoader::kComponentBlock, 5, kStatusStepNotAcknowledged, 5},
                      RetryCase{TransferLoader::kComponentFinish, 5, kStatusFinishNotConfirmed,
                                2}));

// Index of the block answered with a nonzero result byte, and the status and number of finish
// requests that must follow.
struct ResultByteCase {
    int failingBlock;
    int result;
    size_t finishes;
};

class LastBlockResult : public TransferComponentTest,
                        public ::testing::WithParamInterface<ResultByteCase> {};

// A nonzero result byte comes in an answer that is otherwise acceptable, so it does not cause a
// repetition. For an earlier block it is ignored; for the last it ends the transfer before the
// finish.
TEST_P(LastBlockResult, OnlyTheLastBlocksResultByteCounts) {
    const int failing = GetParam().failingBlock;
    loader->Replace(TransferLoader::kComponentBlock,
                    [failing](TransferLoader& self, const Request& request, int seen) {
                        if (seen != failing) {
                            return false;
                        }
                        self.TakeBlockAnswering(request, 0x07);
                        return true;
                    });

    EXPECT_EQ(Write(ComponentBuilder(PackageKind::Fwup, 3 * 4096).Build()), GetParam().result);
    EXPECT_EQ(loader->Requests(TransferLoader::kComponentBlock).size(), 3u) << "never re-sent";
    EXPECT_EQ(loader->Requests(TransferLoader::kComponentFinish).size(), GetParam().finishes);
}

// With three blocks, index 2 is the last, and it is the one case without a finish request.
INSTANTIATE_TEST_SUITE_P(Blocks, LastBlockResult,
                         ::testing::Values(ResultByteCase{0, kStatusOk, 1},
                                           ResultByteCase{1, kStatusOk, 1},
                                           ResultByteCase{2, kStatusStepNotAcknowledged, 0}));

// Components that are refused before anything is sent.

// The bytes are built when the case runs: a case of 5 MB built for every test process would
// make each one start slowly.
struct RejectCase {
    std::string name;
    std::function<std::vector<uint8_t>()> build;
    int result;
};

class RejectedComponent : public TransferComponentTest,
                          public ::testing::WithParamInterface<RejectCase> {};

// The checks on the component come before the first report, the first progress value and the
// link-loss suppression, so a refusal leaves no trace of any of them.
TEST_P(RejectedComponent, IsNeverAnnouncedToTheDevice) {
    const std::vector<uint8_t> built = GetParam().build();
    // A second copy goes into the write, so the comparison with built shows whether the caller's
    // bytes were changed.
    const std::vector<uint8_t> component = built;
    EXPECT_EQ(Write(component), GetParam().result);
    EXPECT_THAT(device->Written(), IsEmpty());
    EXPECT_THAT(progress, IsEmpty());
    EXPECT_EQ(component, built);
    EXPECT_FALSE(channel->LinkLossSuppressed());
}

// A wrong check word or mask yields kStatusIntegrityFailed, and the other defects
// kStatusComponentRejected. The two size cases lie one byte past 512 KiB (0x80000) and one byte
// past 5 MiB (0x500000).
INSTANTIATE_TEST_SUITE_P(
    Components, RejectedComponent,
    ::testing::Values(
        RejectCase{
            "CheckWordWrong",
            [] { return ComponentBuilder(PackageKind::Uamc, 5000).CorruptCheckWord().Build(); },
            kStatusIntegrityFailed},
        RejectCase{"MaskWrong",
                   [] { return ComponentBuilder(PackageKind::Fwup, 5000).CorruptMask().Build(); },
                   kStatusIntegrityFailed},
        RejectCase{"UnknownTag",
                   [] { return ComponentBuilder(PackageKind::Fwup, 5000).Tag("XXXX").Build(); },
                   kStatusComponentRejected},
        RejectCase{"MaskKindNotTwo",
                   [] { return ComponentBuilder(PackageKind::Fqi, 5000).MaskKind(3).Build(); },
                   kStatusComponentRejected},
        RejectCase{"OverItsSizeLimit",
                   [] { return ComponentBuilder(PackageKind::Fwup, 0x80001).CheckFlag(0).Build(); },
                   kStatusComponentRejected},
        RejectCase{
            "OverEveryLimit",
            [] { return ComponentBuilder(PackageKind::Uamc, 0x500001).CheckFlag(0).Build(); },
            kStatusComponentRejected},
        RejectCase{"AgpfFormatNotTwo",
                   [] { return ComponentBuilder(PackageKind::Agpf, 100).AgpfFormat(3).Build(); },
                   kStatusComponentRejected},
        RejectCase{"TipaWithoutRecord",
                   [] { return ComponentBuilder(PackageKind::Tipa, 2000).NoMarker().Build(); },
                   kStatusComponentRejected},
        RejectCase{"Empty", [] { return std::vector<uint8_t>{}; }, kStatusComponentRejected}),
    [](const auto& testCase) { return testCase.param.name; });

// Calls both entry points with one argument missing or out of range at a time, and checks once at
// the end that none of the calls wrote to the device.
TEST_F(TransferComponentTest, MissingArgumentsAreRefusedBeforeAnythingIsSent) {
    const std::vector<uint8_t> component = ComponentBuilder(PackageKind::Fwup, 4096).Build();
    EXPECT_EQ(WriteComponent(channel.get(), nullptr), kStatusBadParameter);
    PutData(component);
    EXPECT_EQ(WriteComponent(nullptr, &block), kStatusNoLink);
    // The values -1 and 5 lie next to the range 0 to 4 of the target codes, and 256 would pass as
    // 0 if it were cut to one byte.
    for (const int kind : {-1, 5, 256}) {
        EXPECT_EQ(TransferComponent(channel.get(), component.data(), 4096, kind, nullptr, 0),
                  kStatusBadParameter)
            << "kind " << kind;
    }
    // Kind 2 is in range here and below, so the zero size and the null data are what gets refused.
    EXPECT_EQ(TransferComponent(channel.get(), component.data(), 0, 2, nullptr, 0),
              kStatusBadParameter);
    EXPECT_EQ(TransferComponent(channel.get(), nullptr, 4096, 2, nullptr, 0), kStatusBadParameter);
    EXPECT_THAT(device->Written(), IsEmpty());
}

// The link going away.

struct UnplugCase {
    // The link is lost at the request with this opcode that has been preceded by the given number
    // of its kind.
    uint16_t opcode;
    int seen;
};

class UnplugMidTransfer : public TransferComponentTest,
                          public ::testing::WithParamInterface<UnplugCase> {};

// The device disappears while a request is waiting for its answer. The write must end at once with
// kStatusLinkStopped instead of trying again, and the loss is reported through that status alone.
TEST_P(UnplugMidTransfer, EndsWithLinkStoppedAndNoLinkLostNotice) {
    const UnplugCase& c = GetParam();
    size_t requestsAtUnplug = 0;
    loader->Replace(c.opcode,
                    [this, c, &requestsAtUnplug](TransferLoader& self, const Request&, int seen) {
                        if (seen != c.seen) {
                            return false;
                        }
                        // Counted before the unplug, so any request that still went out afterwards
                        // would make the final count larger.
                        requestsAtUnplug = device->Requests().size();
                        self.Device().Unplug();
                        return true;
                    });

    EXPECT_EQ(Write(ComponentBuilder(PackageKind::Fwup, 3 * 4096).Build()), kStatusLinkStopped);

    EXPECT_EQ(device->Requests().size(), requestsAtUnplug) << "nothing sent after the loss";
    channel->Close();
    // Read after Close, so a notice raised while the channel shuts down would be caught too.
    EXPECT_THAT(Notifications(), IsEmpty());
    EXPECT_FALSE(channel->LinkLossSuppressed());
    EXPECT_THAT(progress, ::testing::Not(::testing::Contains(100)));
}

// With three blocks, the points are the start, the first block, the last block and the finish.
INSTANTIATE_TEST_SUITE_P(Points, UnplugMidTransfer,
                         ::testing::Values(UnplugCase{TransferLoader::kComponentStart, 0},
                                           UnplugCase{TransferLoader::kComponentBlock, 0},
                                           UnplugCase{TransferLoader::kComponentBlock, 2},
                                           UnplugCase{TransferLoader::kComponentFinish, 0}));

// Samples the flag on the device side at each request, then checks it after a successful and after
// a failed write.
TEST_F(TransferComponentTest, LinkLossIsSuppressedExactlyWhileTheComponentIsWritten) {
    std::vector<int> seenFlags;
    // Returns false, so the loader still answers normally and the recording does not disturb the
    // transfer.
    const auto record = [this, &seenFlags](TransferLoader&, const Request&, int) {
        seenFlags.push_back(channel->LinkLossSuppressed());
        return false;
    };
    for (const uint16_t opcode : {TransferLoader::kComponentStart, TransferLoader::kComponentBlock,
                                  TransferLoader::kComponentFinish}) {
        loader->Replace(opcode, record);
    }
    ASSERT_EQ(Write(ComponentBuilder(PackageKind::Fwup, 4097).Build()), kStatusOk);
    // 4097 bytes need two blocks, so start, two blocks and finish give four samples.
    EXPECT_THAT(seenFlags, ElementsAreArray({1, 1, 1, 1}));
    EXPECT_FALSE(channel->LinkLossSuppressed());

    // Takes the place of the recorder for the finish. The payload byte makes the answer
    // unacceptable, so the write fails, and the flag must be cleared on that path as well.
    loader->Replace(TransferLoader::kComponentFinish,
                    [](TransferLoader& self, const Request&, int) {
                        self.AcknowledgeBlock(TransferLoader::kComponentFinish, 0);
                        return true;
                    });
    EXPECT_EQ(Write(ComponentBuilder(PackageKind::Fwup, 4097).Build()), kStatusFinishNotConfirmed);
    EXPECT_FALSE(channel->LinkLossSuppressed());
}

}  // namespace
}  // namespace krm::test
