#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/VendorDescriptor.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/support/ScriptedHidDevice.h"
#include "tests/workers/ObservedBus.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/CDeviceWatcher.h"

namespace krm {
namespace {

using namespace std::chrono_literals;
using test::ObservedBus;
using test::ScriptedHidDevice;
using Modes = std::vector<DeviceMode>;

// Real time a test waits for what should take a few 10 ms cycles; only reached on failure.
constexpr auto kPatience = 10s;
// Far below the 20 s stop time-out, whatever the load.
constexpr uint32_t kPromptStopMs = CDeviceWatcher::kStopTimeoutMs / 2;
constexpr uint16_t kOtherVendor = 0x046D;
constexpr uint16_t kOtherProduct = 0x4023;

// Collects the watcher's reports, with the thread each one came from.
class ModeRecorder {
  public:
    static void Record(DeviceMode mode, void* recorder) {
        static_cast<ModeRecorder*>(recorder)->Add(mode);
    }

    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [this, count] { return modes.size() >= count; });
    }

    Modes Reports() const {
        std::lock_guard<std::mutex> guard(mutex);
        return modes;
    }

    std::vector<uint32_t> Threads() const {
        std::lock_guard<std::mutex> guard(mutex);
        return threads;
    }

  private:
    void Add(DeviceMode mode) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            modes.push_back(mode);
            threads.push_back(MessageQueue::CurrentThreadId());
        }
        changed.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    Modes modes;
    std::vector<uint32_t> threads;
};

// The watcher on an emulated bus seen through an ObservedBus, with the clock sped up.
class DeviceWatcherTest : public test::EmulatedBusTest {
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

    std::shared_ptr<ScriptedHidDevice> PlugDevice(uint16_t productId, int reportBytes = 64,
                                                  uint16_t vendorId = kVendorId) {
        auto device = ScriptedHidDevice::Create(bus);
        device->Plug(productId, reportBytes, reportBytes, vendorId);
        return device;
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

    std::string PlaceOf(const std::string& path) {
        for (const HidInterfaceInfo& info : bus.Enumerate()) {
            if (info.path == path) {
                return info.place;
            }
        }
        return {};
    }

    // Lets `cycles` more probe cycles run to the end.
    void RunCycles(int cycles) {
        const int target = observed.Enumerations() + cycles + 1;
        ASSERT_TRUE(observed.WaitForEnumerations(target, kPatience));
    }

    ObservedBus observed{bus};
    ModeRecorder recorder;
};

struct SequenceCase {
    std::vector<uint16_t> products;  // what each probe cycle finds
    Modes reports;
};

class DeviceWatcherSequenceTest : public DeviceWatcherTest,
                                  public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(DeviceWatcherSequenceTest, ReportsEveryChangeWithNoDeviceBetweenModes) {
    for (const uint16_t product : {kProductNormal, kProductNormalAlternate, kProductUpdate}) {
        PlugDevice(product);
    }
    const SequenceCase& sequence = GetParam();
    observed.Script(sequence.products);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    RunCycles(static_cast<int>(sequence.products.size()) + 2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), sequence.reports);
    EXPECT_EQ(lastMode.load(), sequence.reports.back());
}

constexpr uint16_t kNone = ObservedBus::kNoProduct;
constexpr uint16_t kA = kProductNormal;
constexpr uint16_t kB = kProductNormalAlternate;
constexpr uint16_t kU = kProductUpdate;

INSTANTIATE_TEST_SUITE_P(
    Probes, DeviceWatcherSequenceTest,
    ::testing::Values(SequenceCase{{kA, kA, kU, kU}, {1, 0, 2}},
                      SequenceCase{{kU, kNone, kU}, {2, 0, 2}}, SequenceCase{{kNone, kA}, {0, 1}},
                      SequenceCase{{kNone, kNone, kNone}, {0}},
                      // Two devices, each at its own path: the second is a new device.
                      SequenceCase{{kB, kA, kB}, {1, 0, 1}}, SequenceCase{{kU, kB}, {2, 0, 1}},
                      SequenceCase{{kA, kU, kA}, {1, 0, 1}},
                      SequenceCase{{kA, kNone, kNone, kU}, {1, 0, 2}}));

struct DeviceCase {
    uint16_t vendorId;
    uint16_t productId;
    int reportBytes;  // data bytes after the report identifier
    DeviceMode mode;
};

class DeviceWatcherDeviceTest : public DeviceWatcherTest,
                                public ::testing::WithParamInterface<DeviceCase> {};

// Only a matching device is ever opened, and never kept open between cycles.
TEST_P(DeviceWatcherDeviceTest, ReportsModeOfPluggedDeviceOnce) {
    const DeviceCase& device = GetParam();
    const auto plugged = PlugDevice(device.productId, device.reportBytes, device.vendorId);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    RunCycles(4);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), Modes{device.mode});
    EXPECT_EQ(bus.OpensSincePlug(plugged->Path()) > 0, device.mode != kModeNoDevice);
    EXPECT_EQ(bus.OpenConnections(plugged->Path()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceWatcherDeviceTest,
    ::testing::Values(DeviceCase{kVendorId, kProductNormal, 64, kModeNormal},
                      DeviceCase{kVendorId, kProductNormalAlternate, 64, kModeNormal},
                      DeviceCase{kVendorId, kProductUpdate, 64, kModeUpdate},
                      DeviceCase{kVendorId, kOtherProduct, 64, kModeNoDevice},
                      DeviceCase{kVendorId, kProductNormal, 63, kModeNoDevice},
                      DeviceCase{kVendorId, kProductNormal, 65, kModeNoDevice},
                      DeviceCase{kVendorId, kProductUpdate, 63, kModeNoDevice},
                      DeviceCase{kOtherVendor, kProductNormal, 64, kModeNoDevice}));

TEST_F(DeviceWatcherTest, FollowsPlugAndUnplugOnTheWatcherThread) {
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    const uint32_t watcherThread = watcher.ThreadId();
    RunCycles(3);
    EXPECT_EQ(recorder.Reports(), Modes{kModeNoDevice});

    const auto device = PlugDevice(kProductUpdate);
    ASSERT_TRUE(recorder.WaitForCount(2));
    device->Unplug();
    ASSERT_TRUE(recorder.WaitForCount(3));
    PlugDevice(kProductNormal);
    ASSERT_TRUE(recorder.WaitForCount(4));
    RunCycles(2);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);

    EXPECT_EQ(recorder.Reports(), (Modes{0, 2, 0, 1}));
    EXPECT_EQ(recorder.Threads(), std::vector<uint32_t>(4, watcherThread));
}

// Gone and back between two probes, in the same mode: a new device, as its new path shows.
TEST_F(DeviceWatcherTest, ReplugBetweenProbesIsReportedAsLeavingAndComingBack) {
    auto device = PlugDevice(kProductNormal);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    device->Unplug();
    device = PlugDevice(kProductNormal);
    RunCycles(3);
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{1, 0, 1}));
}

// A device of ours that may not be opened is absent for the link, but the absence says why; a
// foreign device that cannot be opened says nothing.
TEST_F(DeviceWatcherTest, DeviceThatMayNotBeOpenedIsAnAbsenceWithAReason) {
    const auto foreign = PlugDevice(kProductNormal, 64, static_cast<uint16_t>(kVendorId + 1));
    bus.SetOpenable(foreign->Path(), false);
    const auto device = PlugDevice(kProductUpdate);
    bus.SetOpenable(device->Path(), false);
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.StartWatching(&ModeRecorder::Record, &recorder));
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_TRUE(watcher.AccessDenied());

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

// Another program's update: the device is there, but nothing of this program may open it.
TEST_F(DeviceWatcherTest, DeviceAnotherProgramUpdatesIsAnAbsenceWithAReasonUntilItIsFree) {
    const auto device = PlugDevice(kProductNormal);
    auto other = std::make_unique<test::LockHolderProcess>(PlaceOf(device->Path()));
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
    EXPECT_EQ(recorder.Reports(), (Modes{0, 1}));
}

// The program holding the lock restarts the device into update mode: it leaves the bus for a
// while and comes back on the same port. It is busy all along, never "gone".
TEST_F(DeviceWatcherTest, BusyDeviceStaysBusyWhileItsUpdaterRestartsIt) {
    const std::string place = "test/" + std::to_string(getpid()) + "/restarted";
    const std::string normal = PlugAt(place, kProductNormal);
    auto other = std::make_unique<test::LockHolderProcess>(place);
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
    EXPECT_EQ(recorder.Reports(), Modes{0});

    other.reset();
    ASSERT_TRUE(recorder.WaitForCount(2));
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{0, 2}));
    EXPECT_FALSE(watcher.DeviceBusy());
}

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
    PlugDevice(kProductUpdate);
    ASSERT_TRUE(recorder.WaitForCount(2));
    watcher.Stop(CDeviceWatcher::kStopTimeoutMs);
    EXPECT_EQ(recorder.Reports(), (Modes{0, 2}));
    EXPECT_TRUE(other.Reports().empty());
}

TEST_F(DeviceWatcherTest, StartsNamedThreadAndResetsLastMode) {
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
    lastMode = kModeUnknown;
    { CDeviceWatcher watcher; }
    EXPECT_EQ(lastMode.load(), kModeNoDevice);
}

struct ProbeCase {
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
    EXPECT_EQ(CDeviceWatcher::ProbeMode(), GetParam().mode);
    EXPECT_EQ(observed.Enumerations(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buses, DeviceWatcherProbeTest,
    ::testing::Values(ProbeCase{{}, kModeNoDevice}, ProbeCase{{kOtherProduct}, kModeNoDevice},
                      ProbeCase{{kProductUpdate}, kModeUpdate},
                      ProbeCase{{kProductUpdate, kProductNormal}, kModeNormal},
                      ProbeCase{{kProductUpdate, kProductNormalAlternate}, kModeNormal},
                      ProbeCase{{kOtherProduct, kProductNormal}, kModeNormal}));

}  // namespace
}  // namespace krm
