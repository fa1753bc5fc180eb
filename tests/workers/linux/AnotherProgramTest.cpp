// Another program updating the device: it holds the device's update lock (krm-lock-holder, in a
// process of its own). The watcher and the update thread keep off the device meanwhile; this
// program's own update holds the lock for its whole run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "firmware/SplitPackage.h"
#include "platform/VendorDescriptor.h"
#include "resources/PackageBuilder.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/support/ScriptedHidDevice.h"
#include "tests/support/SessionQueueTest.h"
#include "tests/workers/ModeRecorder.h"
#include "tests/workers/ObservedBus.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/CDeviceSession.h"
#include "workers/CDeviceWatcher.h"

namespace krm::test {
namespace {

using Modes = std::vector<DeviceMode>;
using Slots = std::array<ComponentSlot, kComponentKinds>;

// A place of this run's own, so that runs side by side never meet.
std::string OwnPlace(const std::string& name) {
    return "test/" + std::to_string(getpid()) + "/" + name;
}

// The watcher on an emulated bus seen through an ObservedBus, with the clock sped up.
class BusyWatcherTest : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        HidBus::Install(&observed);
        SpedUpClock::Begin();
    }

    void TearDown() override {
        EmulatedBusTest::TearDown();
        SpedUpClock::End();
    }

    // An interface of ours at `place`: a device that comes back on the same port.
    std::string PlugAt(const std::string& place, uint16_t productId) {
        HidInterfaceInfo info;
        info.vendorId = kVendorId;
        info.productId = productId;
        info.place = place;
        info.descriptor = MakeVendorDescriptor(kReportLength, kReportLength);
        return bus.Plug(info, ScriptedHidDevice::Create(bus));
    }

    // Lets `cycles` more probe cycles run to the end.
    void RunCycles(int cycles) {
        const int target = observed.Enumerations() + cycles + 1;
        ASSERT_TRUE(observed.WaitForEnumerations(target, ModeRecorder::kPatience));
    }

    ObservedBus observed{bus};
    ModeRecorder recorder;
};

// The device is there, but nothing of this program may open it: an absence with a reason.
TEST_F(BusyWatcherTest, DeviceAnotherProgramUpdatesIsAnAbsenceWithAReasonUntilItIsFree) {
    const std::string place = OwnPlace("watched");
    PlugAt(place, kProductNormal);
    auto other = std::make_unique<LockHolderProcess>(place);
    ASSERT_TRUE(other->Holds()) << other->Answer();
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_TRUE(watcher.DeviceBusy());
    EXPECT_FALSE(watcher.AccessDenied());

    other.reset();
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_FALSE(watcher.DeviceBusy());
    RunCycles(2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{kModeNoDevice, kModeNormal}));
}

// The program holding the lock restarts the device into update mode: it leaves the bus for a
// while and comes back on the same port. It is busy all along, never "gone".
TEST_F(BusyWatcherTest, BusyDeviceStaysBusyWhileItsUpdaterRestartsIt) {
    const std::string place = OwnPlace("restarted");
    const std::string normal = PlugAt(place, kProductNormal);
    auto other = std::make_unique<LockHolderProcess>(place);
    ASSERT_TRUE(other->Holds()) << other->Answer();
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));

    bus.Unplug(normal);
    RunCycles(3);
    EXPECT_TRUE(watcher.DeviceBusy()) << "away, but its lock is still held";
    PlugAt(place, kProductUpdate);
    RunCycles(3);
    EXPECT_TRUE(watcher.DeviceBusy());
    EXPECT_EQ(recorder.Reports(), Modes{kModeNoDevice});

    other.reset();
    ASSERT_TRUE(recorder.WaitForCount(2));
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{kModeNoDevice, kModeUpdate}));
    EXPECT_FALSE(watcher.DeviceBusy());
}

// Whole updates as the tool runs them, on an emulated device whose requests are recorded.
class BusyUpdateTest : public SessionQueueTest {
  protected:
    static constexpr uint32_t kSpeedup = 50;
    static constexpr uint32_t kWholeUpdateMs = 10 * 60 * 1000;

    BusyUpdateTest() : SessionQueueTest(kSpeedup) {}

    // The session goes first, so that the mode reports it leaves behind are drained.
    void TearDown() override {
        session.reset();
        rig.reset();
        SessionQueueTest::TearDown();
        lastMode.store(kModeUnknown);
    }

    // A session with its link open on an emulated device with `settings`, and a package of two
    // components.
    void Open(const std::string& settings) {
        rig = std::make_unique<EmulatedDeviceRig>(settings);
        session = std::make_unique<CDeviceSession>();
        ASSERT_TRUE(SplitPackage(PackageBuilder()
                                     .Add(ComponentBuilder(PackageKind::Uamc, 8192))
                                     .Add(ComponentBuilder(PackageKind::Fwup, 4097))
                                     .Build(),
                                 slots));
        ASSERT_TRUE(session->Start());
        ASSERT_TRUE(session->PumpUntil([&] { return session->LinkOpen(); }, 5000));
    }

    int Update(CDeviceSession::ProgressSink progress = nullptr) {
        EXPECT_TRUE(session->StartUpdate(UpdateJob::OfSlots(slots), std::move(progress)));
        EXPECT_TRUE(
            session->PumpUntil([&] { return session->Result().has_value(); }, kWholeUpdateMs));
        return session->Result().value_or(kStatusOk);
    }

    std::unique_ptr<EmulatedDeviceRig> rig;
    std::unique_ptr<CDeviceSession> session;
    Slots slots;
};

class BusyStartTest : public BusyUpdateTest, public ::testing::WithParamInterface<bool> {};

// Another program took the device after this one found it, and may already have restarted it
// (it is off the bus): the update thread sends nothing.
TEST_P(BusyStartTest, DeviceAnotherProgramHoldsGetsNothingAtAll) {
    Open("");
    const LockHolderProcess other(rig->Device().Place());
    ASSERT_TRUE(other.Holds()) << other.Answer();
    if (GetParam()) {
        rig->Device().Unplug();
    }
    const size_t sentBefore = rig->Written().Requests().size();

    EXPECT_EQ(Update(), kStatusDeviceBusy);
    EXPECT_EQ(rig->Written().Requests().size(), sentBefore) << "a request reached the device";
}

INSTANTIATE_TEST_SUITE_P(OnTheBusOrAway, BusyStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& tested) {
                             return tested.param ? "Away" : "OnTheBus";
                         });

// From the request to enter update mode on, through the device's restart: another program
// finds the lock held in every phase, while this program's own link owner opens the device in
// update mode and the update succeeds. (Leaving update mode and the check of the versions after
// it are the last steps before the lock goes, too close to it to be asked about.)
TEST_F(BusyUpdateTest, TheUpdateHoldsTheDevicesLockForItsWholeRun) {
    Open("finish-ms=5000");
    std::vector<UpdatePhase> phases;
    std::vector<std::string> answers;
    EXPECT_EQ(Update([&](int, const UpdateState& state) {
                  const bool lastSteps = state.phase == UpdatePhase::kLeavingUpdateMode ||
                                         state.phase == UpdatePhase::kConfirming;
                  if (!lastSteps && (phases.empty() || phases.back() != state.phase)) {
                      phases.push_back(state.phase);
                      answers.push_back(LockHolderProcess(rig->Device().Place()).Answer());
                  }
              }),
              kStatusOk);
    EXPECT_EQ(phases, (std::vector<UpdatePhase>{UpdatePhase::kEnteringUpdateMode,
                                                UpdatePhase::kWaitingForDevice,
                                                UpdatePhase::kWriting, UpdatePhase::kFinishing,
                                                UpdatePhase::kWriting, UpdatePhase::kFinishing}));
    EXPECT_EQ(answers, std::vector<std::string>(phases.size(), "busy"));
    EXPECT_EQ(LockHolderProcess(rig->Device().Place()).Answer(), "held") << "let go at the end";
}

}  // namespace
}  // namespace krm::test
