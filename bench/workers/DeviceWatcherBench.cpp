/*
 * Measures what looking for the device costs, in two ways: the time of a single probe cycle, and
 * the CPU share of a running watcher over a few idle seconds. Both are run on an emulated bus, on
 * a fake hidraw tree and with no bus of their own installed. The bus reaches the probing code
 * through the global HidBus::Install, so it has to be in place before the first probe and stay
 * alive until it is uninstalled.
 */
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/EmulatedHidBus.h"
#include "platform/VendorDescriptor.h"
#include "platform/hid/linux/HidrawBus.h"
#include "tests/support/FakeHidrawTree.h"
#include "tests/support/ScriptedHidDevice.h"
#include "workers/CDeviceWatcher.h"

namespace krm {
namespace {

// A desktop's worth of other HID interfaces: keyboards, mice, headsets.
constexpr int kOtherDevices = 10;
constexpr uint16_t kOtherVendor = 0x046D;
constexpr auto kIdleRun = std::chrono::seconds(5);

// Sums all threads of the process, so work done on a watcher's own thread is counted although the
// benchmark thread sleeps.
std::chrono::nanoseconds ProcessCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Plugs in products 0xC500 to 0xC509, the same ids that AddOtherNodes() uses, so the emulated and
// hidraw runs face the same set of other devices.
void PlugOthers(EmulatedHidBus& bus) {
    for (int i = 0; i < kOtherDevices; ++i) {
        test::ScriptedHidDevice::Create(bus)->Plug(static_cast<uint16_t>(0xC500 + i), 8, 8,
                                                   kOtherVendor);
    }
}

void AddOtherNodes(FakeHidrawTree& tree) {
    for (int i = 0; i < kOtherDevices; ++i) {
        tree.AddNode("hidraw" + std::to_string(i), kOtherVendor, static_cast<uint16_t>(0xC500 + i),
                     MakeVendorDescriptor(8, 8));
    }
}

// Installs a bus for the length of one benchmark.
class InstalledBus {
  public:
    // The bus is not owned. Declare this object after the bus it installs: it is then destroyed
    // first, and the global pointer is cleared before the bus goes away.
    explicit InstalledBus(HidBus* bus) { HidBus::Install(bus); }
    ~InstalledBus() { HidBus::Install(nullptr); }
    InstalledBus(const InstalledBus&) = delete;
    InstalledBus& operator=(const InstalledBus&) = delete;
};

void ProbeCycles(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CDeviceWatcher::ProbeMode());
    }
}

// range(0): the KRM-2468's product on the bus, 0 for none.
void BM_ProbeCycleEmulatedBus(benchmark::State& state) {
    EmulatedHidBus bus;
    PlugOthers(bus);
    // Plugged in after the other devices; with 0 the probe finds only those.
    if (state.range(0) != 0) {
        test::ScriptedHidDevice::Create(bus)->Plug(static_cast<uint16_t>(state.range(0)));
    }
    InstalledBus installed(&bus);
    ProbeCycles(state);
}
BENCHMARK(BM_ProbeCycleEmulatedBus)->Arg(0)->Arg(kProductNormal)->Arg(kProductUpdate);

void BM_ProbeCycleSystemHidrawBus(benchmark::State& state) {
    // Null is also what InstalledBus leaves behind, so the probes run with neither the emulated
    // bus nor a fake tree in force.
    InstalledBus installed(nullptr);
    ProbeCycles(state);
}
BENCHMARK(BM_ProbeCycleSystemHidrawBus);

// Hidraw with other devices and no KRM-2468: sysfs reads only, nothing is opened.
void BM_ProbeCycleHidrawOthersOnly(benchmark::State& state) {
    FakeHidrawTree tree;
    AddOtherNodes(tree);
    // The tree is declared before the bus that reads from it, so its files outlast the bus.
    HidrawBus bus(tree.Root(), tree.Root() + "/dev");
    InstalledBus installed(&bus);
    ProbeCycles(state);
}
BENCHMARK(BM_ProbeCycleHidrawOthersOnly);

// The same bus probed without sharing one enumeration: three CHidDevice opens of their own.
void BM_ProbeCycleHidrawOthersOnlyUnshared(benchmark::State& state) {
    FakeHidrawTree tree;
    AddOtherNodes(tree);
    HidrawBus bus(tree.Root(), tree.Root() + "/dev");
    for (auto _ : state) {
        for (const uint16_t product : {kProductNormal, kProductNormalAlternate, kProductUpdate}) {
            // Each probe is handed the bus directly, so nothing is installed globally here. A new
            // device object per product makes each open do its own lookup, which is the cost to
            // compare with the benchmark above.
            CHidDevice probe(&bus);
            benchmark::DoNotOptimize(
                probe.Open(kVendorId, product, kReportLength, kReportLength, 0));
            probe.Close();
        }
    }
}
BENCHMARK(BM_ProbeCycleHidrawOthersOnlyUnshared);

// Process CPU time of a running watcher over real seconds, as a share of one core.
void IdleWatcherShare(benchmark::State& state, HidBus* bus) {
    InstalledBus installed(bus);
    for (auto _ : state) {
        CDeviceWatcher watcher;
        // Read before the watcher starts and again before it is destroyed, so its start-up is
        // counted and its shutdown is not.
        const auto cpuBefore = ProcessCpuTime();
        watcher.StartWatching(nullptr, nullptr);
        std::this_thread::sleep_for(kIdleRun);
        const auto cpu = ProcessCpuTime() - cpuBefore;
        // The divisor is the nominal sleep: 50 ms of CPU time over 5 s gives 1 percent. The
        // counter is assigned, not summed, so with more iterations the last one would stand.
        state.counters["cpu_percent"] =
            100.0 * static_cast<double>(cpu.count()) /
            static_cast<double>(std::chrono::nanoseconds(kIdleRun).count());
    }
}

void BM_IdleWatcherSystemHidrawBus(benchmark::State& state) {
    IdleWatcherShare(state, nullptr);
}
// One iteration already sleeps for the whole idle run, so the count is fixed to keep the library
// from repeating it. The figure to read is `cpu_percent`; the reported time is mostly that sleep.
BENCHMARK(BM_IdleWatcherSystemHidrawBus)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IdleWatcherHidrawOthersOnly(benchmark::State& state) {
    FakeHidrawTree tree;
    AddOtherNodes(tree);
    HidrawBus bus(tree.Root(), tree.Root() + "/dev");
    IdleWatcherShare(state, &bus);
}
BENCHMARK(BM_IdleWatcherHidrawOthersOnly)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IdleWatcherEmulatedBusDevicePresent(benchmark::State& state) {
    EmulatedHidBus bus;
    PlugOthers(bus);
    // With the device present in normal mode, this shows the watcher's cost once there is
    // something to find, unlike the run with only other devices.
    test::ScriptedHidDevice::Create(bus)->Plug(kProductNormal);
    IdleWatcherShare(state, &bus);
}
BENCHMARK(BM_IdleWatcherEmulatedBusDevicePresent)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace krm
