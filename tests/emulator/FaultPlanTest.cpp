/*
 * Checks how the emulated device misbehaves on demand: refused, dropped or spoiled answers,
 * stalls, and unplugs at chosen moments. Small helpers build a fault plan and wrap it in settings
 * with fixed delays; a host then sends requests to the model and records answers and bus events in
 * order. Transfer tests go through a block sender and start the model in update mode. The last
 * group also drives the plan object directly, where each query can use up a fault, so the order of
 * the calls matters.
 */
#include <gtest/gtest.h>

#include "emulator/CFaultPlan.h"
#include "resources/ComponentBuilder.h"
#include "tests/emulator/BlockSender.h"

namespace krm {
namespace {

constexpr uint16_t kRestart = 0x0001;

using Type = HostEvent::Type;

// Reduces events to their types, so that a whole sequence can be compared at once, including what
// must not be in it.
std::vector<Type> TypesOf(const std::vector<HostEvent>& events, size_t from = 0) {
    std::vector<Type> types;
    for (size_t index = from; index < events.size(); ++index) {
        types.push_back(events[index].type);
    }
    return types;
}

// Fixed delays let tests check exact times: 300 is the gap expected after a replug, and 800 is
// halved in the finish test. The fill gives every finish entry the same delay, so the chosen
// component does not matter.
ModelSettings WithFaults(ModelFaultSettings faults, ModelMode mode = ModelMode::Normal) {
    ModelSettings settings;
    settings.mode = mode;
    settings.faults = std::move(faults);
    settings.timing.restartMs = 1000;
    settings.timing.rampUnplugMs = 300;
    settings.timing.finishMs.fill(800);
    return settings;
}

// With the defaults only the first request with this opcode is hit, and the next one is answered
// normally.
ModelFaultSettings AnswerFault(ModelAnswerFault fault, uint16_t opcode, uint32_t attempt = 1,
                               uint32_t count = 1) {
    ModelFaultSettings faults;
    // Attempts are counted from 1, and a count of 0 means the rule has no end.
    faults.answerFaults.push_back({fault, opcode, attempt, count});
    return faults;
}

// Blocks are counted from 0, so StallAt(0) stalls on the very first block.
ModelFaultSettings StallAt(uint32_t block) {
    ModelFaultSettings faults;
    faults.stallBlock = block;
    return faults;
}

// The block index is given only together with AtBlock; the other points leave it at 0.
ModelFaultSettings Unplug(ModelUnplugPoint point, uint32_t block = 0) {
    ModelFaultSettings faults;
    faults.unplugAt = point;
    faults.unplugBlock = block;
    return faults;
}

struct AttemptCase {
    uint32_t attempt;
    uint32_t count;
    std::vector<bool> refused;  // per attempt, from the first
};

class NakAttemptTest : public testing::TestWithParam<AttemptCase> {};

TEST_P(NakAttemptTest, RefusesExactlyTheChosenAttempts) {
    const auto& plan = GetParam();
    CDeviceModel model(
        WithFaults(AnswerFault(ModelAnswerFault::Nak, 0x0002, plan.attempt, plan.count)));
    ModelHost host(model);
    for (size_t index = 0; index < plan.refused.size(); ++index) {
        // A refused request still gets an answer, so the optional must hold a value on each
        // attempt.
        const auto answer = host.Exchange(ModelHost::kWrite, 0x0002, static_cast<uint8_t>(index));
        ASSERT_TRUE(answer);
        const bool refused = answer->status == kModelStatusRefused;
        EXPECT_EQ(refused, plan.refused[index]) << "attempt " << index + 1;
        if (refused) {
            // The detail byte tells a refusal made by the plan from one the device makes itself,
            // such as for a bad length.
            EXPECT_EQ(answer->statusDetail, static_cast<uint8_t>(ModelRefusal::Injected));
        }
    }
    // The rule names 0x0002, so a request with another opcode passes even in the case whose
    // refusals have no end.
    EXPECT_EQ(host.Exchange(ModelHost::kRead, 0x0000, 0, std::vector<uint8_t>(3))->status, 0)
        << "other opcodes are not counted";
}

// Attempt 2 with count 2 refuses attempts 2 and 3 and lets 4 through. Attempt 3 with count 0
// refuses everything from the third on.
INSTANTIATE_TEST_SUITE_P(Attempts, NakAttemptTest,
                         testing::Values(AttemptCase{1, 1, {true, false, false}},
                                         AttemptCase{2, 2, {false, true, true, false}},
                                         AttemptCase{3, 0, {false, false, true, true, true}}));

TEST(FaultPlan, NakedRequestHasNoEffect) {
    CDeviceModel model(WithFaults(AnswerFault(ModelAnswerFault::Nak, 0x0002)));
    ModelHost host(model);
    ASSERT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 0x11)->status, kModelStatusRefused);
    // The refused value must not have been stored. This holds only while the initial value of
    // 0x0002 differs from 0x11.
    EXPECT_NE(host.Exchange(ModelHost::kRead, 0x0002, 0)->value, 0x11);
    ASSERT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 0x22)->status, 0);
    EXPECT_EQ(host.Exchange(ModelHost::kRead, 0x0002, 0)->value, 0x22);
}

TEST(FaultPlan, NakedRestartDoesNotRestart) {
    CDeviceModel model(WithFaults(AnswerFault(ModelAnswerFault::Nak, kRestart)));
    ModelHost host(model);
    // Request only hands the report over; Drain then lets the model run, and whatever it sends
    // lands in the event list.
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    host.Drain();
    // A lone answer proves that no unplug or replug followed the refusal.
    EXPECT_EQ(TypesOf(host.events), std::vector{Type::Answer});
    EXPECT_EQ(model.Mode(), ModelMode::Normal);
}

// Drop is the opposite of Nak: the request is carried out and only its answer is withheld. A host
// that sees silence therefore cannot conclude that nothing happened.
TEST(FaultPlan, DroppedAnswerStillTakesEffect) {
    CDeviceModel model(WithFaults(AnswerFault(ModelAnswerFault::Drop, 0x0002)));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, 0x0002, 0x33));
    host.Drain();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.Exchange(ModelHost::kRead, 0x0002, 0)->value, 0x33);
}

TEST(FaultPlan, DroppedRestartAnswerStillRestarts) {
    CDeviceModel model(WithFaults(AnswerFault(ModelAnswerFault::Drop, kRestart)));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    host.Drain();
    // The same sequence as a normal restart, only without the leading answer.
    EXPECT_EQ(TypesOf(host.events), (std::vector{Type::Unplug, Type::Replug}));
    EXPECT_EQ(model.ProductId(), kModelProductUpdate);
}

struct SpoilCase {
    ModelAnswerFault fault;
    uint8_t kind;
    uint16_t opcode;
    size_t length;
};

class SpoiledAnswerTest : public testing::TestWithParam<SpoilCase> {};

// A sound answer to this read has kind 3, opcode 0x0006 and 16 payload bytes. Each case changes
// one of these and leaves the status at 0, so a host that looks only at the status would accept
// it.
TEST_P(SpoiledAnswerTest, ChangesOnlyTheChosenField) {
    const auto& spoil = GetParam();
    CDeviceModel model(WithFaults(AnswerFault(spoil.fault, 0x0006)));
    ModelHost host(model);
    const auto answer = host.Exchange(ModelHost::kRead, 0x0006, 33);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->kind, spoil.kind);
    EXPECT_EQ(answer->opcode, spoil.opcode);
    EXPECT_EQ(answer->payload.size(), spoil.length);
    // The rule covers one attempt, so the same read is whole again.
    const auto next = host.Exchange(ModelHost::kRead, 0x0006, 33);
    EXPECT_EQ(next->kind, 3);
    EXPECT_EQ(next->payload.size(), 16u) << "the next attempt is sound";
}

INSTANTIATE_TEST_SUITE_P(Faults, SpoiledAnswerTest,
                         testing::Values(SpoilCase{ModelAnswerFault::BadLength, 3, 0x0006, 17},
                                         SpoilCase{ModelAnswerFault::BadKind, 1, 0x0006, 16},
                                         SpoilCase{ModelAnswerFault::BadOpcode, 3, 0x0007, 16}));

TEST(FaultPlan, VersionsFailInEveryMode) {
    ModelFaultSettings faults;
    faults.versionsFail = true;
    ModelSettings settings = WithFaults(faults);
    // Version reads are switched on for update mode as well, so the refusal can only come from the
    // fault.
    settings.versionsInUpdateMode = true;
    CDeviceModel model(settings);
    ModelHost host(model);
    const auto answer = host.Exchange(ModelHost::kRead, 0x0006, 0);
    EXPECT_EQ(answer->status, kModelStatusRefused);
    // A refusal keeps the answer kind of a read.
    EXPECT_EQ(answer->kind, 3);
}

// This restart normally brings the device back with the update product id, as the dropped restart
// above shows. With the fault it still leaves and returns, but as the normal product.
TEST(FaultPlan, NeverReturningInUpdateModeComesBackInNormalMode) {
    ModelFaultSettings faults;
    faults.neverReturnInUpdateMode = true;
    CDeviceModel model(WithFaults(faults, ModelMode::Normal));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    host.Drain();
    // Comparing the whole list first guarantees that index 2 exists and is the replug.
    ASSERT_EQ(TypesOf(host.events), (std::vector{Type::Answer, Type::Unplug, Type::Replug}));
    EXPECT_EQ(host.events[2].productId, kModelProductNormal);
    EXPECT_EQ(model.Mode(), ModelMode::Normal);
}

struct UnplugCase {
    std::string name;
    ModelUnplugPoint point;
    std::vector<Type> events;
};

class RestartUnplugTest : public testing::TestWithParam<UnplugCase> {};

// The first restart runs into the fault and the device stays off the bus. It is then plugged in by
// hand and restarted again, and this time the full sequence must appear, which shows that the
// fault was used up.
TEST_P(RestartUnplugTest, LeavesTheBusAndStaysAway) {
    CDeviceModel model(WithFaults(Unplug(GetParam().point)));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    host.Drain();
    EXPECT_EQ(TypesOf(host.events), GetParam().events);
    EXPECT_FALSE(model.IsOnBus());

    model.Plug();
    // Without this the events of the first restart would be part of the second comparison.
    host.events.clear();
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 1));
    host.Drain();
    EXPECT_EQ(TypesOf(host.events), (std::vector{Type::Answer, Type::Unplug, Type::Replug}))
        << "the fault fires once";
}

// The later the point, the more of the restart is seen. Before it there is not even an answer;
// during it the answer comes but no replug; during the ramp the device returns and then leaves a
// second time.
INSTANTIATE_TEST_SUITE_P(
    Points, RestartUnplugTest,
    testing::Values(
        UnplugCase{"before_restart", ModelUnplugPoint::BeforeRestart, {Type::Unplug}},
        UnplugCase{"during_restart", ModelUnplugPoint::DuringRestart, {Type::Answer, Type::Unplug}},
        UnplugCase{"during_ramp",
                   ModelUnplugPoint::DuringRamp,
                   {Type::Answer, Type::Unplug, Type::Replug, Type::Unplug}}),
    [](const auto& param) { return param.param.name; });

TEST(FaultPlan, RampUnplugComesAfterTheRampDelay) {
    CDeviceModel model(WithFaults(Unplug(ModelUnplugPoint::DuringRamp)));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    host.Drain();
    ASSERT_EQ(host.events.size(), 4u);
    EXPECT_EQ(host.events[2].productId, kModelProductUpdate);
    // Event 2 is the replug and event 3 the second unplug, so the difference is the ramp delay of
    // 300 set in WithFaults.
    EXPECT_EQ(host.events[3].at - host.events[2].at, 300u);
}

// Shared image for the transfer tests. It takes four blocks, at offsets 0, 4096, 8192 and 12288,
// which is why the tests expect four answers and treat index 3 as the last block.
class TransferFaultTest : public testing::Test {
  protected:
    static std::vector<uint8_t> Image() {
        return ComponentBuilder(PackageKind::Fwup, 3 * 4096 + 10).Version("4.56").Build();
    }
};

TEST_F(TransferFaultTest, UnplugsAtTheChosenBlockInsteadOfAnswering) {
    CDeviceModel model(WithFaults(Unplug(ModelUnplugPoint::AtBlock, 2), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    // Only blocks 0 and 1 are answered; block 2 triggers the unplug and ends the run.
    EXPECT_EQ(sender.AllBlocks(image).size(), 2u);
    EXPECT_EQ(host.events.back().type, Type::Unplug);
    EXPECT_FALSE(model.IsOnBus());
}

// The chosen block goes unanswered, and from then on no report is taken: not its repetition,
// not another request. The device stays on the bus until it leaves or its plan is set again.
TEST_F(TransferFaultTest, StallsAtTheChosenBlockAndTakesNoMoreReports) {
    CDeviceModel model(WithFaults(StallAt(1), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    EXPECT_FALSE(model.IsStalled());
    // Offset 4096 is block 1, the chosen one, so no answer arrives.
    EXPECT_FALSE(sender.Block(image, 4096).has_value());
    EXPECT_TRUE(model.IsStalled());
    EXPECT_TRUE(model.IsOnBus());
    EXPECT_FALSE(sender.Block(image, 4096).has_value());
    // Here the report itself is not taken, which Request tells by returning false. In a dropped
    // answer the report is taken and only the reply is missing.
    EXPECT_FALSE(host.Request(ModelHost::kRead, 0x0006, 33));
}

struct StallEndCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*end)(CDeviceModel& model);
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one from the fixture.
class StallEndTest : public TransferFaultTest, public testing::WithParamInterface<StallEndCase> {};

TEST_P(StallEndTest, EndsTheStallAndTheEndpointTakesReportsAgain) {
    CDeviceModel model(WithFaults(StallAt(0), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    EXPECT_FALSE(sender.Block(image, 0).has_value());
    ASSERT_TRUE(model.IsStalled());
    GetParam().end(model);
    EXPECT_FALSE(model.IsStalled());
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 1)->status, 0);
}

// Two ways out of a stall: giving the model an empty plan while it stays on the bus, or taking it
// off the bus and plugging it in again.
INSTANTIATE_TEST_SUITE_P(
    Ends, StallEndTest,
    testing::Values(StallEndCase{"PlanSetAgain", [](CDeviceModel& model) { model.SetFaults({}); }},
                    StallEndCase{"Replugged",
                                 [](CDeviceModel& model) {
                                     model.Unplug();
                                     model.Plug();
                                 }}),
    [](const auto& ended) { return std::string(ended.param.name); });

TEST_F(TransferFaultTest, UnplugsDuringTheFinish) {
    CDeviceModel model(WithFaults(Unplug(ModelUnplugPoint::DuringFinish), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.AllBlocks(image).size(), 4u);
    // Taken before the finish request, so that the time of the unplug can be measured from it.
    const uint32_t askedAt = host.now;
    EXPECT_FALSE(sender.Finish().has_value());
    EXPECT_EQ(host.events.back().type, Type::Unplug);
    // The unplug comes halfway through the finish delay: 800 / 2 = 400.
    EXPECT_EQ(host.events.back().at - askedAt, 400u);
    // An interrupted finish must leave nothing stored, even though all four blocks were answered.
    EXPECT_TRUE(model.StoredImage(2).empty());
}

TEST_F(TransferFaultTest, ForcedResultByteOnlyOnTheLastBlock) {
    ModelFaultSettings faults;
    faults.lastBlockResult = 0x5E;
    CDeviceModel model(WithFaults(faults, ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    const auto blocks = sender.AllBlocks(image);
    ASSERT_EQ(blocks.size(), 4u);
    // Writing index + 1 < size instead of index < size - 1 avoids unsigned wrap-around on an empty
    // list. Blocks before the last keep the ordinary result byte 0.
    for (size_t index = 0; index + 1 < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].payload, std::vector<uint8_t>{0});
    }
    EXPECT_EQ(blocks.back().payload, std::vector<uint8_t>{0x5E});
}

// Block 0 is attempt 1 of opcode 0x0901, so a rule from attempt 2 with count 5 refuses attempts 2
// to 6, the five sends in the loop. Attempt 7 carries the same block and is accepted, so the
// refusals have not moved the transfer on.
TEST_F(TransferFaultTest, BlockNakedFiveTimesIsNeverTaken) {
    CDeviceModel model(
        WithFaults(AnswerFault(ModelAnswerFault::Nak, 0x0901, 2, 5), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(sender.Block(image, 4096)->status, kModelStatusRefused);
    }
    EXPECT_EQ(sender.Block(image, 4096)->status, 0);
}

// After a missing answer the host cannot know whether the block arrived, so it sends the same
// offset again. The model has to accept that, go on with the next offset, and still finish with
// status 0.
TEST_F(TransferFaultTest, DroppedBlockAnswerIsResentAndTaken) {
    CDeviceModel model(
        WithFaults(AnswerFault(ModelAnswerFault::Drop, 0x0901, 2), ModelMode::Update));
    ModelHost host(model);
    BlockSender sender(host);
    const auto image = Image();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    EXPECT_FALSE(sender.Block(image, 4096).has_value());
    EXPECT_EQ(sender.Block(image, 4096)->status, 0) << "the same block again";
    EXPECT_EQ(sender.Block(image, 8192)->status, 0);
    EXPECT_EQ(sender.Block(image, 12288)->status, 0);
    EXPECT_EQ(sender.Finish()->status, 0);
}

// The first write happens before the plan is set and must not count. Otherwise the next write
// would be attempt 2 and slip past a rule that covers only attempt 1.
TEST(FaultPlanRules, SetFaultsRestartsTheCount) {
    CDeviceModel model;
    ModelHost host(model);
    ASSERT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 1)->status, 0);
    model.SetFaults(AnswerFault(ModelAnswerFault::Nak, 0x0002));
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 1)->status, kModelStatusRefused);
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, 0x0002, 1)->status, 0);
}

// Request 1 is covered only by the Nak rule. Request 2 is covered by both, and Drop wins because
// it is listed first. Request 3 is past the single Drop, so the endless Nak applies again.
TEST(FaultPlanRules, FirstCoveringRuleWins) {
    ModelFaultSettings faults;
    faults.answerFaults = {{ModelAnswerFault::Drop, 0x0002, 2, 1},
                           {ModelAnswerFault::Nak, 0x0002, 1, 0}};
    CFaultPlan plan(faults);
    EXPECT_EQ(plan.OnRequest(0x0002), ModelAnswerFault::Nak);
    EXPECT_EQ(plan.OnRequest(0x0002), ModelAnswerFault::Drop);
    EXPECT_EQ(plan.OnRequest(0x0002), ModelAnswerFault::Nak);
    EXPECT_EQ(plan.OnRequest(0x0003), ModelAnswerFault::None);
}

TEST(FaultPlanRules, StallWaitsForItsBlockAndFiresOnce) {
    CFaultPlan plan(StallAt(3));
    // Asking about another block returns false and does not use up the stall.
    EXPECT_FALSE(plan.TakeStall(2));
    EXPECT_TRUE(plan.TakeStall(3));
    EXPECT_FALSE(plan.TakeStall(3));
    // A plan without a stall must not treat block 0 as chosen, so an unset block has to stay
    // distinct from index 0.
    EXPECT_FALSE(CFaultPlan().TakeStall(0));
}

TEST(FaultPlanRules, BlockUnplugWaitsForItsIndex) {
    CFaultPlan plan(Unplug(ModelUnplugPoint::AtBlock, 3));
    EXPECT_FALSE(plan.TakeUnplug(ModelUnplugPoint::AtBlock, 2));
    // Asking for a different point must leave the pending unplug in place, or the next line would
    // fail.
    EXPECT_FALSE(plan.TakeUnplug(ModelUnplugPoint::DuringFinish));
    EXPECT_TRUE(plan.TakeUnplug(ModelUnplugPoint::AtBlock, 3));
    EXPECT_FALSE(plan.TakeUnplug(ModelUnplugPoint::AtBlock, 3));
}

}  // namespace
}  // namespace krm
