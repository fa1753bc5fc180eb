/*
 * Checks when the model's output falls due, using tick values passed in by the test instead of a
 * real clock. Each report, in either direction, takes one frame of reportMs, and the expected
 * times are built up from such frames. ModelHost keeps the current tick and stamps the events it
 * collects, while some tests ask the model directly what is due. Later tests add the finish and
 * restart delays, and the last suite checks how CTickExtender counts time across a wrap of the
 * 32-bit tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/CTickExtender.h"
#include "resources/ComponentBuilder.h"
#include "tests/emulator/BlockSender.h"

namespace krm {
namespace {

ModelSettings Timed(uint32_t reportMs, ModelMode mode = ModelMode::Normal) {
    ModelSettings settings;
    settings.mode = mode;
    settings.timing.reportMs = reportMs;
    settings.timing.restartMs = 1200;
    // Five different values, so that a time taken from the wrong kind shows up in the finish
    // tests.
    settings.timing.finishMs = {10, 20, 30, 40, 50};
    return settings;
}

TEST(Timing, EachAnswerReportTakesTheReportTime) {
    CDeviceModel model(Timed(1));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x001B, 0));  // 181 bytes: three reports
    const uint32_t asked = host.now;
    EXPECT_EQ(model.NextOutputInMs(asked), 2u) << "the request's frame, then the first answer's";
    // With 1 ms frames the request takes the first millisecond, so the three reports arrive 2, 3
    // and 4 ms after asking.
    for (uint32_t report = 1; report <= 3; ++report) {
        ASSERT_TRUE(host.Step());
        EXPECT_EQ(host.now - asked, report + 1);
    }
    EXPECT_FALSE(model.NextOutputInMs(host.now).has_value());
}

TEST(Timing, ZeroReportTimeAnswersAtOnce) {
    CDeviceModel model(Timed(0));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x001B, 0));
    EXPECT_EQ(model.NextOutputInMs(host.now), 0u);
    EXPECT_TRUE(model.TakeOutput(host.now).has_value());
}

TEST(Timing, NothingIsTakenBeforeItIsDue) {
    CDeviceModel model(Timed(5));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x0002, 0));
    // With 5 ms frames the request ends at 5 and the answer at 10, so 9 is the last tick with
    // nothing to take.
    EXPECT_FALSE(model.TakeOutput(host.now + 9).has_value());
    EXPECT_TRUE(model.TakeOutput(host.now + 10).has_value());
}

TEST(Timing, AnswersQueueBehindEachOther) {
    CDeviceModel model(Timed(2));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x0002, 0));
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x0004 + 0, 0, std::vector<uint8_t>{}));
    const uint32_t asked = host.now;
    host.Drain();
    ASSERT_EQ(host.events.size(), 2u);
    // With 2 ms frames the requests end at 2 and 4 and the answers at 4 and 6. The two directions
    // overlap: the second request goes out while the first answer comes in.
    EXPECT_EQ(host.events[0].at - asked, 4u) << "the first request's frame, then its answer";
    EXPECT_EQ(host.events[1].at - asked, 6u) << "the second request waited for the next frame";
}

// One frame is one report time; 0 paces nothing.
struct FrameCase {
    uint32_t reportMs;
};

class FrameTest : public testing::TestWithParam<FrameCase> {
  protected:
    CDeviceModel model{Timed(GetParam().reportMs)};
    ModelHost host{model};
};

// All five writes happen at the same tick, so each waits behind the earlier ones: with 4 ms frames
// they return after 4, 8, 12, 16 and 20 ms.
TEST_P(FrameTest, BurstOfOutputReportsTakesOneFrameEach) {
    const uint32_t frameMs = GetParam().reportMs;
    const std::vector<uint8_t> continuation(64, 0x81);  // no request open: the device drops it
    for (uint32_t written = 1; written <= 5; ++written) {
        ASSERT_TRUE(model.ReceiveOutputReport(host.now, continuation));
        EXPECT_EQ(model.WriteReturnsInMs(host.now), written * frameMs);
    }
    EXPECT_EQ(model.WriteReturnsInMs(host.now + 5 * frameMs), 0u) << "every frame has gone";
}

TEST_P(FrameTest, OneReportExchangeTakesTwoFrames) {
    const uint32_t asked = host.now;
    const auto answer = host.Exchange(ModelHost::kRead, 0x0002, 0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at - asked, 2 * GetParam().reportMs) << "one frame out, one frame in";
}

// Reports that are overdue do not come out in a bunch. With 4 ms frames, a host that looks 100 ms
// late gets one report at once and the next 4 ms later; with no pacing it gets all three together.
TEST_P(FrameTest, LateTakerGetsOneInputReportPerFrame) {
    const uint32_t frameMs = GetParam().reportMs;
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x001B, 0));  // three answer reports
    const uint32_t late = host.now + 100;
    size_t takenAtOnce = 0;
    while (model.TakeOutput(late)) {
        ++takenAtOnce;
    }
    EXPECT_EQ(takenAtOnce, frameMs == 0 ? 3u : 1u);
    if (frameMs != 0) {
        EXPECT_EQ(model.NextOutputInMs(late), frameMs);
        EXPECT_TRUE(model.TakeOutput(late + frameMs).has_value());
        EXPECT_FALSE(model.TakeOutput(late + frameMs).has_value());
    }
}

// Two frames are still pending at the unplug. If they survived it, the write after replugging
// would return after three frames instead of one.
TEST_P(FrameTest, FramesStartAfreshWhenTheDeviceComesBack) {
    const std::vector<uint8_t> continuation(64, 0x81);
    ASSERT_TRUE(model.ReceiveOutputReport(host.now, continuation));
    ASSERT_TRUE(model.ReceiveOutputReport(host.now, continuation));
    model.Unplug();
    model.Plug();
    ASSERT_TRUE(model.ReceiveOutputReport(host.now, continuation));
    EXPECT_EQ(model.WriteReturnsInMs(host.now), GetParam().reportMs);
}

INSTANTIATE_TEST_SUITE_P(ReportTimes, FrameTest,
                         testing::Values(FrameCase{0}, FrameCase{1}, FrameCase{4}),
                         [](const auto& test) {
                             return "ms" + std::to_string(test.param.reportMs);
                         });

// The target is the number sent to the device and differs from the position in finishMs: Uamc is
// target 3 but uses entry 1, which is 20 ms.
struct FinishCase {
    PackageKind kind;
    uint8_t target;
    uint32_t finishMs;
};

class FinishTimeTest : public testing::TestWithParam<FinishCase> {};

TEST_P(FinishTimeTest, FinishAnswerComesAfterTheKindsFinishTime) {
    CDeviceModel model(Timed(1, ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    // 3000 bytes fit in one block, so a single block completes the component before the finish
    // request.
    const auto image = ComponentBuilder(GetParam().kind, 3000).Build();
    ASSERT_EQ(sender.StartComponent(GetParam().target, image)->status, 0);
    ASSERT_EQ(sender.AllBlocks(image).size(), 1u);
    const uint32_t asked = host.now;
    const auto finish = sender.Finish();
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->status, 0);
    // The 2 ms on top are one frame for the request and one for the answer, at 1 ms each.
    EXPECT_EQ(finish->at - asked, GetParam().finishMs + 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FinishTimeTest,
                         testing::Values(FinishCase{PackageKind::Tipa, 0, 10},
                                         FinishCase{PackageKind::Uamc, 3, 20},
                                         FinishCase{PackageKind::Fwup, 2, 30},
                                         FinishCase{PackageKind::Fqi, 4, 40},
                                         FinishCase{PackageKind::Agpf, 1, 50}));

// The clock starts 256 ms before the 32-bit tick wraps. The second event comes 2 ms in, and adding
// 1200 to 0xFFFFFF02 wraps to 0x3B2, so due times have to be compared by difference and not by
// size.
TEST(Timing, RestartDelayHoldsAcrossTheTickWrap) {
    CDeviceModel model(Timed(1));
    ModelHost host(model, 0xFFFFFF00u);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, 0x0001, 0));
    host.Drain();
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[1].at, 0xFFFFFF02u);
    EXPECT_EQ(host.events[2].at, 0xFFFFFF02u + 1200u);
    EXPECT_LT(host.events[2].at, 0x1000u) << "the tick wrapped";
    EXPECT_EQ(model.ProductId(), kModelProductUpdate);
}

// The notification is queued while the answer is pending and must not overtake it: with 3 ms
// frames the request ends at 3, the answer at 6 and the notification at 9.
TEST(Timing, UnsolicitedReportsFollowQueuedAnswers) {
    CDeviceModel model(Timed(3));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x0002, 0));
    ASSERT_TRUE(model.SendNotification(host.now, 1, 9));
    const uint32_t asked = host.now;
    host.Drain();
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].type, HostEvent::Type::Answer);
    EXPECT_EQ(host.events[1].at - asked, 9u);
}

// The ticks are fed in order, and elapsed is what the last call must return.
struct TickCase {
    std::vector<uint32_t> ticks;
    uint64_t elapsed;
};

class TickExtenderTest : public testing::TestWithParam<TickCase> {};

TEST_P(TickExtenderTest, CountsElapsedMilliseconds) {
    CTickExtender extender;
    uint64_t elapsed = 0;
    for (uint32_t tick : GetParam().ticks) {
        elapsed = extender.Extend(tick);
    }
    EXPECT_EQ(elapsed, GetParam().elapsed);
}

// Counting starts at the first tick, so one tick alone gives 0. From 0xFFFFFFF0 to 0x10 is 0x20
// across the wrap. A tick that goes back adds nothing and does not move the reference: 1000, 900,
// 1100 gives 100, not 200. The last case steps back over the wrap, where taking 0xFFFFFFF8 as
// progress would add almost a full turn.
INSTANTIATE_TEST_SUITE_P(Ticks, TickExtenderTest,
                         testing::Values(TickCase{{500}, 0}, TickCase{{500, 800}, 300},
                                         TickCase{{0xFFFFFFF0u, 0x10}, 0x20},
                                         TickCase{{1000, 900, 1100}, 100},
                                         TickCase{{0xFFFFFFF0u, 0x10, 0xFFFFFFF8u, 0x20}, 0x30}));

}  // namespace
}  // namespace krm
