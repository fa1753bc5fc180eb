#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "device/CommandStatus.h"
#include "firmware/SplitPackage.h"
#include "platform/Clock.h"
#include "resources/PackageBuilder.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/FaultCell.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/CDeviceSession.h"
#include "workers/CFirmUpdater.h"

namespace krm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint16_t kModeOpcode = 0x0001;
constexpr uint16_t kComponentStart = 0x0900;
constexpr uint16_t kVersionOpcode = 0x0006;
constexpr uint32_t kSpeedup = 50;
constexpr int kRampSteps = 20;
constexpr uint32_t kRampPauseMs = 500;
constexpr uint32_t kRampMs = kRampSteps * kRampPauseMs;
constexpr uint32_t kPollMs = 200;
constexpr uint32_t kLinkWaitMs = 26 * kPollMs;
constexpr uint32_t kWholeUpdateMs = 10 * 60 * 1000;

using Slots = std::array<ComponentSlot, kComponentKinds>;

std::vector<uint8_t> SmallPackage() {
    return PackageBuilder()
        .Add(ComponentBuilder(PackageKind::Uamc, 8192))
        .Add(ComponentBuilder(PackageKind::Fwup, 4097))
        .Build();
}

// Target code of each component start request, in the order sent.
std::vector<int> StartedTargets(const EmulatedDeviceRig& rig) {
    std::vector<int> targets;
    for (const auto& request : rig.RequestsOf(kComponentStart)) {
        targets.push_back(request.segments[8]);
    }
    return targets;
}

int CountModeRequests(const EmulatedDeviceRig& rig, uint8_t value) {
    int count = 0;
    for (const auto& request : rig.RequestsOf(kModeOpcode)) {
        count += request.Kind() == 0 && request.Value() == value ? 1 : 0;
    }
    return count;
}

class CFirmUpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::SetSpeedup(kSpeedup); }
    void TearDown() override {
        Clock::SetSpeedup(1);
        lastMode.store(kModeUnknown);
    }

    // Runs the whole update as the window does it: watcher, link owner, update thread.
    int RunSession(const std::vector<uint8_t>& package) {
        Slots slots;
        EXPECT_TRUE(SplitPackage(package, slots));
        return RunSession(slots);
    }
    int RunSession(const Slots& slots) {
        CDeviceSession session;
        EXPECT_TRUE(session.Start());
        EXPECT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, 5000));
        EXPECT_TRUE(session.StartUpdate(UpdateJob::OfSlots(slots), nullptr));
        EXPECT_TRUE(
            session.PumpUntil([&] { return session.Result().has_value(); }, kWholeUpdateMs));
        return session.Result().value_or(1);
    }
};

// The device of the fault table's cell `cell`.
std::string Fault(const char* cell) {
    return FaultCellNamed(cell).settings;
}

struct SequenceCase {
    const char* name;
    std::string settings;
    int result;
    int enterRequests;  // command 1 with value 0
    int leaveRequests;  // command 1 with value 1
    std::vector<int> targets;
};

class UpdateSequence : public CFirmUpdaterTest,
                       public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(UpdateSequence, EndsWithTheDocumentedResultAndCommands) {
    const SequenceCase& row = GetParam();
    EmulatedDeviceRig rig(row.settings);

    EXPECT_EQ(RunSession(SmallPackage()), row.result);

    EXPECT_EQ(CountModeRequests(rig, 0), row.enterRequests);
    EXPECT_EQ(CountModeRequests(rig, 1), row.leaveRequests);
    EXPECT_EQ(StartedTargets(rig), row.targets);
    if (row.leaveRequests > 0) {
        // Update mode is left after every write; only version reads follow.
        const auto requests = rig.Written().Requests();
        const auto leave = std::find_if(requests.rbegin(), requests.rend(), [](const auto& sent) {
            return sent.Opcode() == kModeOpcode && sent.Kind() == 0 && sent.Value() == 1;
        });
        ASSERT_NE(leave, requests.rend());
        EXPECT_TRUE(std::all_of(requests.rbegin(), leave,
                                [](const auto& sent) { return sent.Opcode() == kVersionOpcode; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UpdateSequence,
    ::testing::Values(
        // UAMC (target 3) is written before FWUP (target 2).
        SequenceCase{"NormalMode", "", kStatusOk, 1, 1, {3, 2}},
        SequenceCase{"AlreadyInUpdateMode", "mode=update", kStatusOk, 0, 1, {3, 2}},
        SequenceCase{
            "NakCommandOneAttempts2", Fault("NakCommandOneAttempts2"), kStatusOk, 3, 1, {3, 2}},
        SequenceCase{"RefusesEveryAttempt", "nak=0x0001@1+", kStatusDeviceRefused, 4, 0, {}},
        SequenceCase{
            "UnplugDuringRestart", Fault("UnplugDuringRestart"), kStatusNoUpdateMode, 1, 0, {}},
        SequenceCase{
            "NeverInUpdateMode", Fault("NeverInUpdateMode"), kStatusNoUpdateMode, 1, 0, {}},
        // Everything written, but the request to leave update mode refused: it stays there.
        SequenceCase{"NakCommandOneValueOne",
                     Fault("NakCommandOneValueOne"),
                     kStatusStayedInUpdateMode,
                     1,
                     1,
                     {3, 2}},
        // Everything written and confirmed, but the old firmware kept.
        SequenceCase{
            "KeepsOldFirmware", Fault("KeepsOldFirmware"), kStatusVersionMismatch, 1, 1, {3, 2}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The split refuses a package with such a component; the sequence's own check still guards slots
// that reach it by another way.
TEST_F(CFirmUpdaterTest, FailedFirstComponentStopsTheWritesButLeavesUpdateMode) {
    constexpr size_t kCheckWordFromEnd = 30;
    EmulatedDeviceRig rig("mode=update");
    Slots slots;
    ASSERT_TRUE(SplitPackage(SmallPackage(), slots));
    slots[kKindUamc].data[slots[kKindUamc].length - kCheckWordFromEnd] ^= 0x01;
    EXPECT_EQ(RunSession(slots), kStatusIntegrityFailed);
    EXPECT_THAT(StartedTargets(rig), IsEmpty()) << "neither component reached the device";
    EXPECT_EQ(CountModeRequests(rig, 1), 1);
}

TEST_F(CFirmUpdaterTest, WrittenVersionsShowAfterTheRestart) {
    EmulatedDeviceRig rig("");
    Slots slots;
    ASSERT_TRUE(SplitPackage(SmallPackage(), slots));
    CDeviceSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, 5000));
    EXPECT_EQ(session.Versions()[kKindUamc], L"3.12");
    std::vector<int> progress;
    ASSERT_TRUE(
        session.StartUpdate(UpdateJob::OfSlots(slots),
                            [&](int percent, const UpdateState&) { progress.push_back(percent); }));
    ASSERT_TRUE(session.PumpUntil([&] { return session.Result().has_value(); }, kWholeUpdateMs));
    ASSERT_EQ(session.Result(), kStatusOk);
    ASSERT_TRUE(session.Outcome().versionsAfter.has_value()) << "read before the result";
    EXPECT_EQ((*session.Outcome().versionsAfter)[kKindUamc], L"3.13");
    EXPECT_EQ((*session.Outcome().versionsAfter)[kKindFwup], L"3.13");

    // The owner reads them again on a link of its own.
    const uint32_t reads = session.VersionReads();
    ASSERT_TRUE(session.PumpUntil(
        [&] { return session.VersionReads() > reads && session.Mode() == kModeNormal; }, 30000));
    EXPECT_EQ(session.Versions()[kKindUamc], L"3.13");
    EXPECT_EQ(session.Versions()[kKindFwup], L"3.13");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 0) << "ramp step 1 of 20, over two components";
    EXPECT_EQ(progress.back(), 100);
}

// The phases a whole update goes through, as the session's sink sees them, each in order.

using Phase = std::pair<UpdatePhase, uint32_t>;  // and the entry's index

constexpr Phase kEntering{UpdatePhase::kEnteringUpdateMode, 0};
constexpr Phase kWaiting{UpdatePhase::kWaitingForDevice, 0};
constexpr Phase kLeaving{UpdatePhase::kLeavingUpdateMode, 0};
constexpr Phase kConfirming{UpdatePhase::kConfirming, 0};

constexpr Phase Writing(uint32_t index) {
    return {UpdatePhase::kWriting, index};
}

constexpr Phase Finishing(uint32_t index) {
    return {UpdatePhase::kFinishing, index};
}

struct PhaseCase {
    const char* name;
    std::string settings;
    int result;
    std::vector<Phase> phases;
};

class UpdatePhases : public CFirmUpdaterTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(UpdatePhases, FollowTheSequenceWithTheBytesEachEntryHasWritten) {
    const PhaseCase& row = GetParam();
    EmulatedDeviceRig rig(row.settings);
    Slots slots;
    ASSERT_TRUE(SplitPackage(SmallPackage(), slots));
    const UpdateJob job = UpdateJob::OfSlots(slots);
    CDeviceSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, 5000));
    std::vector<UpdateState> states;
    ASSERT_TRUE(
        session.StartUpdate(job, [&](int, const UpdateState& state) { states.push_back(state); }));
    ASSERT_TRUE(session.PumpUntil([&] { return session.Result().has_value(); }, kWholeUpdateMs));
    EXPECT_EQ(session.Result(), row.result);

    std::vector<Phase> phases;
    std::vector<uint32_t> written(job.count, 0);
    for (const UpdateState& state : states) {
        const Phase phase{state.phase, state.index};
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
        }
        if (phase == Writing(state.index)) {
            EXPECT_GE(state.bytesWritten, written[state.index]) << "bytes only grow";
            EXPECT_LT(state.bytesWritten, job.entries[state.index].length) << "until finishing";
            written[state.index] = state.bytesWritten;
        }
        if (phase == Finishing(state.index)) {
            EXPECT_EQ(state.bytesWritten, job.entries[state.index].length);
        }
    }
    EXPECT_EQ(phases, row.phases);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UpdatePhases,
    ::testing::Values(
        PhaseCase{"NormalMode",
                  "",
                  kStatusOk,
                  {kEntering, kWaiting, Writing(0), Finishing(0), Writing(1), Finishing(1),
                   kLeaving, kConfirming}},
        PhaseCase{
            "AlreadyInUpdateMode",
            "mode=update",
            kStatusOk,
            {kWaiting, Writing(0), Finishing(0), Writing(1), Finishing(1), kLeaving, kConfirming}},
        // Every finish of the first entry refused: the second is never written.
        PhaseCase{"FirstFinishRefused",
                  "mode=update,nak=0x0903@1+",
                  kStatusFinishNotConfirmed,
                  {kWaiting, Writing(0), Finishing(0), kLeaving}},
        // Still in update mode after the request to leave it: the wait for normal mode gives up.
        PhaseCase{
            "StaysInUpdateMode",
            "mode=update,nak=0x0001@1",
            kStatusStayedInUpdateMode,
            {kWaiting, Writing(0), Finishing(0), Writing(1), Finishing(1), kLeaving, kConfirming}},
        PhaseCase{
            "UnplugDuringRestart", Fault("UnplugDuringRestart"), kStatusNoUpdateMode, {kEntering}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct OutcomeCase {
    const char* name;
    std::string settings;
    int result;
    Phase endedIn;
    uint32_t written;
    std::optional<UpdateOutcome::Mismatch> mismatch;
};

class UpdateOutcomes : public CFirmUpdaterTest,
                       public ::testing::WithParamInterface<OutcomeCase> {};

// What the owner learns beyond the status, once the thread has ended.
TEST_P(UpdateOutcomes, TellTheStepTheWrittenEntriesAndTheComponentThatDiffers) {
    const OutcomeCase& row = GetParam();
    EmulatedDeviceRig rig(row.settings);
    Slots slots;
    ASSERT_TRUE(SplitPackage(SmallPackage(), slots));
    CDeviceSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PumpUntil([&] { return session.LinkOpen(); }, 5000));
    ASSERT_TRUE(session.StartUpdate(UpdateJob::OfSlots(slots), nullptr));
    ASSERT_TRUE(session.PumpUntil([&] { return session.Result().has_value(); }, kWholeUpdateMs));
    const UpdateOutcome& outcome = session.Outcome();
    EXPECT_EQ(session.Result(), row.result);
    EXPECT_EQ(outcome.status, row.result);
    EXPECT_EQ(Phase(outcome.endedIn.phase, outcome.endedIn.index), row.endedIn);
    EXPECT_EQ(outcome.written, row.written);
    EXPECT_EQ(outcome.mismatch, row.mismatch);
    EXPECT_EQ(outcome.versionsAfter.has_value(),
              row.endedIn == kConfirming && row.result != kStatusStayedInUpdateMode);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UpdateOutcomes,
    ::testing::Values(OutcomeCase{"Confirmed", "", kStatusOk, kConfirming, 2, std::nullopt},
                      OutcomeCase{"KeepsOldFirmware", Fault("KeepsOldFirmware"),
                                  kStatusVersionMismatch, kConfirming, 2,
                                  UpdateOutcome::Mismatch{kKindUamc, L"3.12", L"3.13"}},
                      OutcomeCase{"VersionsRefused", Fault("VersionsRefused"),
                                  kStatusVersionMismatch, kConfirming, 2,
                                  UpdateOutcome::Mismatch{kKindUamc, std::nullopt, L"3.13"}},
                      OutcomeCase{"NakCommandOneValueOne", Fault("NakCommandOneValueOne"),
                                  kStatusStayedInUpdateMode, kConfirming, 2, std::nullopt},
                      // The first entry finished, every finish of the second refused.
                      OutcomeCase{"SecondFinishRefused", "nak=0x0903@2+", kStatusFinishNotConfirmed,
                                  Finishing(1), 1, std::nullopt},
                      OutcomeCase{"UnplugDuringRestart", Fault("UnplugDuringRestart"),
                                  kStatusNoUpdateMode, kEntering, 0, std::nullopt}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The update thread alone, on a link this test opens, with lastMode and linkReady set by hand.
// Its clock runs slower than the sessions', so that the time a wait took is held between a lower
// and an upper bound: a pause may wake late on a loaded machine, never early. Each pause is
// counted on its own, so late wake-ups add up: at 20 times, under a load of 14 on two cores, 151
// pauses of 200 ms took 41 clock seconds instead of 30.
class UpdaterOnOpenLink : public CFirmUpdaterTest {
  public:
    static constexpr uint32_t kResultMessage = kAppMessage + 3;
    static constexpr uint32_t kStateMessage = kAppMessage + 5;
    static constexpr uint32_t kOpenLinkSpeedup = 10;

    // Clock time a run of pauses lasting `ms` may take: half as long again for late wake-ups, and
    // a second (100 real milliseconds) for the requests and the thread switches. A wait that
    // does not end in time, or one twice as long, still fails.
    static constexpr uint32_t AtMost(uint32_t ms) { return ms + ms / 2 + 1000; }

  protected:
    void SetUp() override {
        CFirmUpdaterTest::SetUp();
        SpedUpClock::Begin(kOpenLinkSpeedup);
        rig = std::make_unique<EmulatedDeviceRig>("mode=update");
        ASSERT_TRUE(comm.OpenLink(kModeUpdate));
        lastMode.store(kModeUpdate);
        ASSERT_TRUE(SplitPackage(SmallPackage(), slots));
        queue = &MessageQueue::ForCurrentThread();
        window = WindowRegistry::Register([this](const Message& m) { queue->Post(m); });
    }
    void TearDown() override {
        updater.Stop(CFirmUpdater::kStopTimeoutMs);
        WindowRegistry::Unregister(window);
        comm.CloseLink();
        rig.reset();
        SpedUpClock::End();
        CFirmUpdaterTest::TearDown();
    }

    void StartUpdater(ProgressCallback progress = nullptr) {
        UpdateJob job = UpdateJob::OfSlots(slots, progress, reinterpret_cast<uintptr_t>(this));
        job.targetWindow = window;
        job.resultMessage = kAppMessage + 3;
        updater.SetCommandInterface(&comm);
        updater.SetJob(job);
        updater.SetStateObserver(
            [](const UpdateState& state, uintptr_t self) {
                auto* test = reinterpret_cast<UpdaterOnOpenLink*>(self);
                WindowRegistry::Post(test->window,
                                     {kStateMessage, static_cast<uintptr_t>(state.phase), 0});
            },
            reinterpret_cast<uintptr_t>(this));
        startTick = Clock::TickCount();
        ASSERT_TRUE(updater.Start(u"CFirmUpdater", Thread::kNormalPriority));
    }

    // The result; on the way, the owner's part once the device restarts into normal mode, unless
    // the test leaves the device to itself.
    Message AwaitResult(bool followIntoNormalMode = true) {
        Message message;
        while (queue->WaitForMessage(kWholeUpdateMs) && queue->Take(&message)) {
            if (message.id == kResultMessage) {
                return message;
            }
            if (message.wParam == static_cast<uintptr_t>(UpdatePhase::kConfirming)) {
                confirmingTick = Clock::TickCount();
                if (followIntoNormalMode) {
                    FollowIntoNormalMode();
                }
            }
        }
        ADD_FAILURE() << "no result";
        return message;
    }

    // As the watcher's reports would have the owner do: the link from before the restart closed,
    // and one opened to the device back in normal mode.
    void FollowIntoNormalMode() {
        comm.linkReady.store(0);
        comm.CloseLink();
        lastMode.store(kModeNoDevice);
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts && !comm.OpenLink(kModeNormal); ++attempt) {
            Clock::SleepMs(200);
        }
        ASSERT_TRUE(comm.IsOpen()) << "the device never came back in normal mode";
        comm.linkReady.store(1);
        lastMode.store(kModeNormal);
    }

    // The ramp's last step, on the update thread: the wait for the link follows its pause. The
    // clock runs slower from there when the test asks for it.
    static void OnRampStep(int step, uint32_t /*acceptedBytes*/, uintptr_t context) {
        constexpr uint32_t kWaitSpeedup = 2;
        auto* test = reinterpret_cast<UpdaterOnOpenLink*>(context);
        if (step != kRampSteps || test->rampEnded.load()) {
            return;
        }
        if (test->slowAfterRamp) {
            Clock::SetSpeedup(kWaitSpeedup);
        }
        test->rampEndTick.store(Clock::TickCount());
        test->rampEnded.store(true);
    }

    std::unique_ptr<EmulatedDeviceRig> rig;
    CDeviceCommApp comm;
    Slots slots;
    MessageQueue* queue = nullptr;
    WindowHandle window = 0;
    CFirmUpdater updater;
    uint32_t startTick = 0;
    uint32_t confirmingTick = 0;
    bool slowAfterRamp = false;
    std::atomic<bool> rampEnded{false};
    std::atomic<uint32_t> rampEndTick{0};
};

TEST_F(UpdaterOnOpenLink, RampLastsTenSecondsWithoutAProgressCallback) {
    comm.linkReady.store(1);
    StartUpdater();
    const Message result = AwaitResult();
    EXPECT_EQ(result.id, kResultMessage);
    EXPECT_EQ(static_cast<int32_t>(result.wParam), kStatusOk);
    EXPECT_EQ(result.lParam, 0);
    const auto starts = rig->RequestsOf(kComponentStart);
    ASSERT_EQ(starts.size(), 2u);
    const uint32_t ramp = starts[0].tick - startTick;
    EXPECT_GE(ramp, kRampMs);
    EXPECT_LE(ramp, AtMost(kRampMs));
    EXPECT_EQ(CountModeRequests(*rig, 0), 0);
}

// The ramp's last step slows the clock down, so that the test sets linkReady well inside the
// wait after the ramp, whatever the load: once the updater has polled twice in vain.
TEST_F(UpdaterOnOpenLink, WaitsForLinkReadyAfterTheRampAndGoesOnOnceItIsSet) {
    slowAfterRamp = true;
    StartUpdater(&UpdaterOnOpenLink::OnRampStep);
    ASSERT_TRUE(AwaitTrue([this] {
        return rampEnded.load() &&
               SpedUpClock::TicksSince(rampEndTick.load()) >= kRampPauseMs + 2 * kPollMs;
    }));
    EXPECT_THAT(rig->RequestsOf(kComponentStart), IsEmpty());
    const uint32_t readyTick = Clock::TickCount();
    comm.linkReady.store(1);
    Clock::SetSpeedup(kOpenLinkSpeedup);
    EXPECT_EQ(static_cast<int32_t>(AwaitResult().wParam), kStatusOk);
    const auto starts = rig->RequestsOf(kComponentStart);
    ASSERT_FALSE(starts.empty());
    EXPECT_GE(static_cast<int32_t>(starts[0].tick - readyTick), 0);
}

// From the ramp's last step: its pause, then about 5 s of polls.
TEST_F(UpdaterOnOpenLink, WithoutLinkReadyGivesUpAfterAboutFiveSeconds) {
    StartUpdater(&UpdaterOnOpenLink::OnRampStep);
    EXPECT_EQ(static_cast<int32_t>(AwaitResult().wParam), kStatusNoUpdateMode);
    ASSERT_TRUE(rampEnded.load());
    const uint32_t took = SpedUpClock::TicksSince(rampEndTick.load());
    EXPECT_GE(took, kRampPauseMs + kLinkWaitMs);
    EXPECT_LE(took, AtMost(kRampPauseMs + kLinkWaitMs));
    EXPECT_THAT(rig->RequestsOf(kComponentStart), IsEmpty());
    EXPECT_EQ(CountModeRequests(*rig, 1), 0);
}

// Nobody reports the device back in normal mode: the wait gives up after about 30 s, with every
// component written.
TEST_F(UpdaterOnOpenLink, WithoutTheDeviceBackInNormalModeGivesUpAfterAboutThirtySeconds) {
    comm.linkReady.store(1);
    StartUpdater();
    EXPECT_EQ(static_cast<int32_t>(AwaitResult(false).wParam), kStatusStayedInUpdateMode);
    const uint32_t waited = SpedUpClock::TicksSince(confirmingTick);
    EXPECT_GE(waited, 150u * kPollMs);
    EXPECT_LE(waited, AtMost(151u * kPollMs));
    EXPECT_EQ(CountModeRequests(*rig, 1), 1);
    updater.WaitUntilEnded();
    EXPECT_EQ(updater.Outcome().written, 2u);
    EXPECT_FALSE(updater.Outcome().versionsAfter.has_value());
}

struct ConfirmReadCase {
    const char* name;
    const char* drops;  // version answers the device leaves out, by occurrence
    int result;
    size_t versionReads;
};

void PrintTo(const ConfirmReadCase& c, std::ostream* out) {
    *out << c.drops;
}

class ConfirmReads : public UpdaterOnOpenLink,
                     public ::testing::WithParamInterface<ConfirmReadCase> {};

// Only the update thread reads versions here, so the n-th version request is the n-th it sent.
TEST_P(ConfirmReads, AskAgainOnlyForAWrittenComponentThatDidNotTell) {
    const ConfirmReadCase& c = GetParam();
    comm.CloseLink();
    rig.reset();  // its bus goes before the next one's comes
    rig = std::make_unique<EmulatedDeviceRig>(std::string("mode=update,") + c.drops);
    ASSERT_TRUE(comm.OpenLink(kModeUpdate));
    comm.linkReady.store(1);
    StartUpdater();
    EXPECT_EQ(static_cast<int32_t>(AwaitResult().wParam), c.result);
    EXPECT_EQ(rig->RequestsOf(kVersionOpcode).size(), c.versionReads);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, ConfirmReads,
    ::testing::Values(
        // TIPA was not written: its silence is no reason to ask again.
        ConfirmReadCase{"UnwrittenSilent", "drop=0x0006@1*1", kStatusOk, 5},
        ConfirmReadCase{"UamcSilentOnce", "drop=0x0006@2*1", kStatusOk, 10},
        // The first round from UAMC on and the second up to UAMC: the third tells.
        ConfirmReadCase{"SilentTwice", "drop=0x0006@2*6", kStatusOk, 15},
        ConfirmReadCase{"AlwaysSilent", "drop=0x0006@2+", kStatusVersionMismatch, 15}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(CFirmUpdaterAlone, NoCommandInterfaceIsReportedAsNoLink) {
    MessageQueue& queue = MessageQueue::ForCurrentThread();
    const WindowHandle window =
        WindowRegistry::Register([&queue](const Message& m) { queue.Post(m); });
    CFirmUpdater updater;
    UpdateJob job;
    job.targetWindow = window;
    job.resultMessage = kAppMessage + 3;
    updater.SetJob(job);
    ASSERT_TRUE(updater.Start(u"CFirmUpdater", Thread::kNormalPriority));
    ASSERT_TRUE(queue.WaitForMessage(5000));
    Message message;
    ASSERT_TRUE(queue.Take(&message));
    EXPECT_EQ(static_cast<int32_t>(message.wParam), kStatusNoLink);
    updater.Stop(CFirmUpdater::kStopTimeoutMs);
    WindowRegistry::Unregister(window);
}

}  // namespace
}  // namespace krm::test
