/*
 * Runs CDeviceWatcher against scripted devices on an emulated bus and checks which modes it
 * reports, on which thread, and how it starts and stops. The watcher's probes enumerate through an
 * ObservedBus, which counts them, can script what they find and can hold one in place; the reports
 * end up in a ModeRecorder. Tests therefore pace themselves by enumerations and report counts, and
 * compare the recorded list after the watcher has stopped. The global lastMode is shared with the
 * watcher thread and carries over between tests, so tests that depend on its starting value set it
 * first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"
#include "tests/workers/ModeRecorder.h"
#include "tests/workers/ObservedBus.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/CDeviceWatcher.h"

namespace krm {
namespace {

using namespace std::chrono_literals;
using test::ModeRecorder;
using test::ObservedBus;
using test::ScriptedHidDevice;
using Modes = std::vector<DeviceMode>;

// Real time a test waits for what should take a few 10 ms cycles; only reached on failure.
constexpr auto kPatience = 10s;
// Far below the 20 s stop time-out, whatever the load.
constexpr uint32_t kPromptStopMs = CDeviceWatcher::kStopTimeoutMs / 2;
constexpr uint16_t kOtherVendor = 0x046D;
constexpr uint16_t kOtherProduct = 0x4023;

// The watcher on an emulated bus seen through an ObservedBus, with the clock sped up.
class DeviceWatcherTest : public test::EmulatedBusTest {
  protected:
    // The observer is installed after the base set-up, so it is the bus in force when a test
    // starts its watcher. Nothing may start a watcher before this, or its probes would go
    // uncounted.
    void SetUp() override {
        EmulatedBusTest::SetUp();
        HidBus::Install(&observed);
        SpedUpClock::Begin();
    }

    // Watchers are locals of the test bodies, so their destructors have already run when the bus
    // and the sped-up clock are taken away here.
    void TearDown() override {
        EmulatedBusTest::TearDown();
        SpedUpClock::End();
    }

    // The one length serves for both report directions. Several tests drop the returned pointer
    // and rely on the device staying plugged; keep it where the path or a later Unplug is needed.
    std::shared_ptr<ScriptedHidDevice> PlugDevice(uint16_t productId, int reportBytes = 64,
                                                  uint16_t vendorId = kVendorId) {
        auto device = ScriptedHidDevice::Create(bus);
        device->Plug(productId, reportBytes, reportBytes, vendorId);
        return device;
    }

    // Lets `cycles` more probe cycles run to the end.
    void RunCycles(int cycles) {
        // The extra one is needed because a counted enumeration only shows that its probe has
        // begun. With 5 counted, RunCycles(3) waits for the 9th: probes 6, 7 and 8 have then
        // ended, as one thread runs them in turn. A failed assertion here leaves only this helper,
        // and the calling test goes on.
        const int target = observed.Enumerations() + cycles + 1;
        ASSERT_TRUE(observed.WaitForEnumerations(target, kPatience));
    }

    // Both members outlive every watcher declared in a test body, which matters because the
    // watcher thread uses them through plain pointers.
    ObservedBus observed{bus};
    ModeRecorder recorder;
};

// One scripted run of probes and the reports it must cause. In the mode lists 0 is no device, 1
// normal mode and 2 update mode. The reports must not be empty, since the test reads the last one.
struct SequenceCase {
    const char* name;
    std::vector<uint16_t> products;  // what each probe cycle finds
    Modes reports;
};

class DeviceWatcherSequenceTest : public DeviceWatcherTest,
                                  public ::testing::WithParamInterface<SequenceCase> {};

// All three products stay plugged throughout; the script alone decides which of them a probe gets
// to see, so no timing of plugs and unplugs enters into it.
TEST_P(DeviceWatcherSequenceTest, ReportsEveryChangeWithNoDeviceBetweenModes) {
    for (const uint16_t product : {kProductNormal, kProductNormalAlternate, kProductUpdate}) {
        PlugDevice(product);
    }
    const SequenceCase& sequence = GetParam();
    observed.Script(sequence.products);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    // Two cycles more than the script has entries: a script of 4 runs 6. The further probes must
    // add no report, which shows that an unchanged bus stays silent.
    RunCycles(static_cast<int>(sequence.products.size()) + 2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), sequence.reports);
    // Stop leaves the last reported mode in place; only the destructor sets it to no device.
    EXPECT_EQ(lastMode.load(), sequence.reports.back());
}

constexpr uint16_t kNone = ObservedBus::kNoProduct;
constexpr uint16_t kA = kProductNormal;
constexpr uint16_t kB = kProductNormalAlternate;
constexpr uint16_t kU = kProductUpdate;

// In the first row the opening probe reports 1, the second finds the same device and adds nothing,
// the third finds another one and reports 0 and then 2, and the fourth is silent. Where a probe
// really finds nothing, that 0 is the only one: kU, kNone, kU gives 2, 0, 2 with no second 0
// before the return.
INSTANTIATE_TEST_SUITE_P(
    Probes, DeviceWatcherSequenceTest,
    ::testing::Values(SequenceCase{"NormalThenUpdateMode", {kA, kA, kU, kU}, {1, 0, 2}},
                      SequenceCase{"UpdateModeGoneAndBack", {kU, kNone, kU}, {2, 0, 2}},
                      SequenceCase{"NoDeviceThenNormalMode", {kNone, kA}, {0, 1}},
                      SequenceCase{"NoDeviceThroughout", {kNone, kNone, kNone}, {0}},
                      // Two devices, each at its own path: the second is a new device.
                      SequenceCase{"AlternateSwappedForNormalAndBack", {kB, kA, kB}, {1, 0, 1}},
                      SequenceCase{"UpdateModeThenAlternate", {kU, kB}, {2, 0, 1}},
                      SequenceCase{"UpdateModeForOneProbeOnly", {kA, kU, kA}, {1, 0, 1}},
                      SequenceCase{"NormalGoneThenUpdateMode", {kA, kNone, kNone, kU}, {1, 0, 2}}),
    [](const auto& row) { return std::string(row.param.name); });

// One plugged device and the mode it must be taken for; kModeNoDevice stands for a device that the
// watcher has to ignore.
struct DeviceCase {
    const char* name;
    uint16_t vendorId;
    uint16_t productId;
    int reportBytes;  // data bytes after the report identifier
    DeviceMode mode;
};

class DeviceWatcherDeviceTest : public DeviceWatcherTest,
                                public ::testing::WithParamInterface<DeviceCase> {};

// Only a matching device is ever opened, and never kept open from one cycle to the next.
TEST_P(DeviceWatcherDeviceTest, ReportsModeOfPluggedDeviceOnce) {
    const DeviceCase& device = GetParam();
    const auto plugged = PlugDevice(device.productId, device.reportBytes, device.vendorId);
    // The callback runs at later enumerations, so it holds its own copy of the path. It samples
    // the open connections as a new probe begins, when the previous probe must have closed its
    // own.
    observed.CountOpenAtEnumerations(
        [this, path = plugged->Path()] { return bus.OpenConnections(path); });
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    RunCycles(4);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), Modes{device.mode});
    // The rows with a wrong report length expect no open at all, so the length has to be judged
    // before a connection is made, just as the vendor and product are.
    EXPECT_EQ(bus.OpensSincePlug(plugged->Path()) > 0, device.mode != kModeNoDevice);
    EXPECT_EQ(observed.MostOpenAtAnEnumeration(), 0) << "a connection held between probes";
    EXPECT_EQ(bus.OpenConnections(plugged->Path()), 0);
}

// Lengths of 63 and 65 sit on either side of the accepted 64, so a check for "at least" or "at
// most" would fail one of the rows.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceWatcherDeviceTest,
    ::testing::Values(
        DeviceCase{"NormalProduct", kVendorId, kProductNormal, 64, kModeNormal},
        DeviceCase{"AlternateProduct", kVendorId, kProductNormalAlternate, 64, kModeNormal},
        DeviceCase{"UpdateProduct", kVendorId, kProductUpdate, 64, kModeUpdate},
        DeviceCase{"OtherProduct", kVendorId, kOtherProduct, 64, kModeNoDevice},
        DeviceCase{"ReportOneByteShort", kVendorId, kProductNormal, 63, kModeNoDevice},
        DeviceCase{"ReportOneByteLong", kVendorId, kProductNormal, 65, kModeNoDevice},
        DeviceCase{"UpdateReportOneByteShort", kVendorId, kProductUpdate, 63, kModeNoDevice},
        DeviceCase{"OtherVendor", kOtherVendor, kProductNormal, 64, kModeNoDevice}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceWatcherTest, FollowsPlugAndUnplugOnTheWatcherThread) {
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    const uint32_t watcherThread = watcher.ThreadId();
    // Several probes of an empty bus must give a single report, so the counts awaited below start
    // from 1.
    RunCycles(3);
    EXPECT_EQ(recorder.Reports(), Modes{kModeNoDevice});

    const auto device = PlugDevice(kProductUpdate);
    // Each change is awaited before the next is made. Without that, a plug and an unplug could
    // both fall between two probes and go unreported.
    ASSERT_TRUE(recorder.WaitForCount(2));
    device->Unplug();
    ASSERT_TRUE(recorder.WaitForCount(3));
    PlugDevice(kProductNormal);
    ASSERT_TRUE(recorder.WaitForCount(4));
    RunCycles(2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);

    EXPECT_EQ(recorder.Reports(), (Modes{0, 2, 0, 1}));
    // Four copies of the one thread identifier: each of the four reports has to come from the
    // watcher's own thread, not from the test's.
    EXPECT_EQ(recorder.Threads(), std::vector<uint32_t>(4, watcherThread));
}

// Gone and back between two probes, in the same mode: a new device, as its new path shows.
TEST_F(DeviceWatcherTest, ReplugBetweenProbesIsReportedAsLeavingAndComingBack) {
    auto device = PlugDevice(kProductNormal);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    // The outcome does not hang on timing. If a probe falls between the unplug and the new plug it
    // finds an empty bus; if none does, the changed path gives the device away. Both ways lead to
    // 1, 0, 1.
    device->Unplug();
    device = PlugDevice(kProductNormal);
    RunCycles(3);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{1, 0, 1}));
}

// A device of ours that may not be opened is absent for the link, but the absence says why; a
// foreign device that cannot be opened says nothing.
TEST_F(DeviceWatcherTest, DeviceThatMayNotBeOpenedIsAnAbsenceWithAReason) {
    // It has the product and report length of a normal device, so the vendor alone marks it as
    // foreign. It stays closed to opening for the whole test, which the last AccessDenied check
    // depends on.
    const auto foreign = PlugDevice(kProductNormal, 64, static_cast<uint16_t>(kVendorId + 1));
    bus.SetOpenable(foreign->Path(), false);
    const auto device = PlugDevice(kProductUpdate);
    bus.SetOpenable(device->Path(), false);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    // Read straight after the report arrives, so the watcher must have set the reason before it
    // makes the report.
    EXPECT_TRUE(watcher.AccessDenied());

    // The device is not plugged anew: a later probe has to try the open again and find that it now
    // works.
    bus.SetOpenable(device->Path(), true);
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_FALSE(watcher.AccessDenied());
    device->Unplug();
    ASSERT_TRUE(recorder.WaitForCount(3));
    EXPECT_FALSE(watcher.AccessDenied()) << "the foreign device counted";
    RunCycles(2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{0, 2, 0}));
}

// A device that leaves the bus between the probe's listing and its open, as one restarting
// does, is absent: nothing says that this user may not open it.
TEST_F(DeviceWatcherTest, DeviceLeavingBetweenListingAndOpenIsNoAccessProblem) {
    const auto device = PlugDevice(kProductNormal);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    // Holding the next enumeration parks the watcher inside a probe, so the unplug lands there
    // every time instead of somewhere in the wait between probes.
    observed.HoldAt(observed.Enumerations() + 1);
    ASSERT_TRUE(observed.WaitUntilHeld(std::chrono::seconds(10)));
    device->Unplug();
    observed.Release();
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_FALSE(watcher.AccessDenied());
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{1, 0}));
}

// A new start forgets what was reported before the stop. The device is the same and so is its
// mode, yet the second run reports 1 again, once, however many cycles follow.
TEST_F(DeviceWatcherTest, RestartReportsUnchangedModeAgain) {
    PlugDevice(kProductNormal);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(lastMode.load(), kModeNormal);

    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    RunCycles(3);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{1, 1}));
}

TEST_F(DeviceWatcherTest, SecondStartWhileRunningChangesNothing) {
    CDeviceWatcher watcher;
    ModeRecorder other;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    const uint32_t running = watcher.ThreadId();
    EXPECT_FALSE(watcher.StartWatching(&ModeRecorder::Record, &other));
    EXPECT_EQ(watcher.ThreadId(), running);
    // A change after the refused start shows where reports go: still to the first recorder, with
    // the second left empty.
    PlugDevice(kProductUpdate);
    ASSERT_TRUE(recorder.WaitForCount(2));
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{0, 2}));
    EXPECT_TRUE(other.Reports().empty());
}

TEST_F(DeviceWatcherTest, StartsNamedThreadAndResetsLastMode) {
    // A value that neither the start nor the first probe would leave behind. With the first probe
    // held, the reset to unknown can be seen before the probe's result replaces it.
    lastMode = kModeUpdate;
    observed.HoldAt(1);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(observed.WaitUntilHeld(kPatience));
    EXPECT_EQ(lastMode.load(), kModeUnknown);
    EXPECT_EQ(watcher.Name(), u"CDeviceWatcher");
    observed.Release();
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(lastMode.load(), kModeNoDevice);
}

// The quit message wakes the 200 ms wait: no further probe once the current one is done.
TEST_F(DeviceWatcherTest, QuitMessageEndsRunAfterCurrentProbe) {
    PlugDevice(kProductNormal);
    // The stop request has to arrive while a probe is running, so the third one is held until the
    // request is made. An enumeration count of exactly 3 then proves that no fourth probe began.
    observed.HoldAt(3);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(observed.WaitUntilHeld(kPatience));
    watcher.RequestStop();
    observed.Release();
    const uint32_t start = Clock::TickCount();
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_LT(SpedUpClock::TicksSince(start), kPromptStopMs);
    EXPECT_FALSE(watcher.IsActive());
    EXPECT_EQ(watcher.ExitCode(), 0);
    EXPECT_EQ(observed.Enumerations(), 3);
    EXPECT_EQ(recorder.Reports(), Modes{kModeNormal});
}

// Destruction stops the thread and sets lastMode to no device without calling the recorder: the
// list still holds only the update mode.
TEST_F(DeviceWatcherTest, DestructorStopsPromptlyAndLeavesNoDevice) {
    PlugDevice(kProductUpdate);
    auto watcher = std::make_unique<CDeviceWatcher>();
    ASSERT_TRUE(watcher->StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(lastMode.load(), kModeUpdate);
    const uint32_t start = Clock::TickCount();
    watcher.reset();
    EXPECT_LT(SpedUpClock::TicksSince(start), kPromptStopMs);
    EXPECT_EQ(lastMode.load(), kModeNoDevice);
    EXPECT_EQ(recorder.Reports(), Modes{kModeUpdate});
}

TEST_F(DeviceWatcherTest, DestructorOfUnstartedWatcherLeavesNoDevice) {
    // Starts from a value other than the expected one, so the change can only come from the
    // destructor, which has no thread to stop here.
    lastMode = kModeUnknown;
    { CDeviceWatcher watcher; }
    EXPECT_EQ(lastMode.load(), kModeNoDevice);
}

struct ProbeCase {
    const char* name;
    std::vector<uint16_t> plugged;
    DeviceMode mode;
};

class DeviceWatcherProbeTest : public DeviceWatcherTest,
                               public ::testing::WithParamInterface<ProbeCase> {};

// Normal mode wins over update mode; one probe enumerates the bus once.
TEST_P(DeviceWatcherProbeTest, ProbeDecidesModeFromOneEnumeration) {
    for (const uint16_t product : GetParam().plugged) {
        PlugDevice(product);
    }
    // Called directly on the test's thread with no watcher running, so the count of 1 belongs to
    // this call alone.
    EXPECT_EQ(CDeviceWatcher::ProbeMode(), GetParam().mode);
    EXPECT_EQ(observed.Enumerations(), 1);
}

// In the rows with both modes the update device is plugged first, so a probe that simply took the
// first match in plug order would be caught.
INSTANTIATE_TEST_SUITE_P(
    Buses, DeviceWatcherProbeTest,
    ::testing::Values(
        ProbeCase{"EmptyBus", {}, kModeNoDevice},
        ProbeCase{"OtherProductOnly", {kOtherProduct}, kModeNoDevice},
        ProbeCase{"UpdateProductOnly", {kProductUpdate}, kModeUpdate},
        ProbeCase{"NormalWinsOverUpdate", {kProductUpdate, kProductNormal}, kModeNormal},
        ProbeCase{
            "AlternateWinsOverUpdate", {kProductUpdate, kProductNormalAlternate}, kModeNormal},
        ProbeCase{"NormalBesideOtherProduct", {kOtherProduct, kProductNormal}, kModeNormal}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krm
