// The whole update of the carried package on the emulated device, as the window and the tool run
// it (watcher, link owner, update thread), beside its stop-and-wait yardstick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bench/emulator/FrameFigures.h"
#include "bench/emulator/ThreadCpuSampler.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "firmware/SplitPackage.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "platform/TracingHidBus.h"
#include "resources/CarriedPackage.h"
#include "workers/CDeviceSession.h"

namespace krm {
namespace {

using Slots = std::array<ComponentSlot, kComponentKinds>;

constexpr uint32_t kRampMs = 20 * 500;
constexpr uint32_t kPatienceMs = 30 * 60 * 1000;
constexpr const char* kDeviceThread = "krm-emulated";

ModelSettings NormalMode(uint32_t reportMs) {
    ModelSettings settings;
    settings.versions[kKindUamc] = "3.12";
    settings.versions[kKindFwup] = "3.12";
    settings.timing.reportMs = reportMs;
    return settings;
}

// One whole update, from the device's arrival in normal mode to the update thread's result, with
// the device on `bus` and the host on `host`; the result is the update's status.
int UpdateOnNewDevice(const Slots& slots, EmulatedHidBus& bus, HidBus& host, uint32_t reportMs) {
    auto device = CBusDeviceAdapter::Create(bus, NormalMode(reportMs));
    device->Start();
    HidBus::Install(&host);
    int status = -1;
    {
        CDeviceSession session;
        const bool ready =
            session.Start() &&
            session.PumpUntil([&] { return session.Mode() == kModeNormal && session.LinkOpen(); },
                              kPatienceMs);
        if (ready && session.StartUpdate(UpdateJob::OfSlots(slots), nullptr) &&
            session.PumpUntil([&] { return session.Result().has_value(); }, kPatienceMs)) {
            status = *session.Result();
        }
    }
    HidBus::Install(nullptr);
    device->Stop();
    return status;
}

// The reports of one update, counted on a clock run fast: the wire is the same at any speed.
bool CountWire(const Slots& slots, WireCount* count) {
    EmulatedHidBus bus;
    TracingHidBus tracing(bus, CountingSink(count));
    Clock::SetSpeedup(50);
    const int status = UpdateOnNewDevice(slots, bus, tracing, 0);
    Clock::SetSpeedup(1);
    return status == 0;
}

// Stop-and-wait limit: the device's restarts into update mode and back into normal mode (the
// result waits for its versions there), the progress ramp, the finish times, one frame per output
// report and one per awaited answer.
double YardstickMs(const Slots& slots, const WireCount& count, uint32_t reportMs) {
    const ModelTiming timing = NormalMode(reportMs).timing;
    return 2 * timing.restartMs + kRampMs + FinishPausesMs(slots, timing) +
           (count.outputReports + count.requests) * reportMs;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU time one thread spends on a bare wait of one clock tick, measured here and now: the
// floor under a host whose write of each report returns one frame later. On a loaded virtual
// machine the wake-up alone costs tens of microseconds.
double SecondsPerTickWait() {
    constexpr int kWaits = 2000;
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    const double before = ThreadCpuSeconds();
    for (int i = 0; i < kWaits; ++i) {
        const uint32_t tick = Clock::TickCount() + 1;
        never.wait_until(lock, Clock::RealTimeOfTick(tick));
    }
    return (ThreadCpuSeconds() - before) / kWaits;
}

// The host's threads (the session's pump, watcher, link, receive and update threads) beside the
// emulated device's ("krm-emulated"), each as a share of one core over the update's wall time,
// and the whole process's. Figures of the last iteration.
void ReportCpuShares(benchmark::State& state, const ThreadCpuSampler& threads, double cpuSeconds,
                     double measuredMs, const WireCount& count) {
    const double iterations = static_cast<double>(state.iterations());
    const double lastWallSeconds = measuredMs / iterations / 1000.0;
    state.counters["frame_wait_floor_cpu_percent"] =
        100.0 * SecondsPerTickWait() * count.outputReports / lastWallSeconds;
    state.counters["host_cpu_percent"] =
        100.0 * threads.SecondsOfAllBut(kDeviceThread) / lastWallSeconds;
    state.counters["device_cpu_percent"] =
        100.0 * threads.SecondsOf(kDeviceThread) / lastWallSeconds;
    state.counters["process_cpu_percent"] = 100.0 * cpuSeconds / (measuredMs / 1000.0);
    for (const auto& [name, seconds] : threads.SecondsByName()) {
        state.counters["cpu_percent_" + name] = 100.0 * seconds / lastWallSeconds;
    }
}

void BM_CarriedWholeUpdate(benchmark::State& state) {
    const auto reportMs = static_cast<uint32_t>(state.range(0));
    Slots slots;
    WireCount count;
    if (!SplitPackage(BuildCarriedPackage(), slots) || !CountWire(slots, &count)) {
        state.SkipWithError("the carried package does not update");
        return;
    }
    EmulatedHidBus bus;
    std::optional<ThreadCpuSampler> threads;
    double cpuSeconds = 0;
    const std::optional<double> measuredMs = TimeIterations(
        state,
        [&] {
            threads.emplace();
            const bool worked = UpdateOnNewDevice(slots, bus, bus, reportMs) == 0;
            threads->Stop();
            return worked;
        },
        "the update failed", &cpuSeconds);
    if (measuredMs) {
        ReportFigures(state, count, YardstickMs(slots, count, reportMs), *measuredMs);
        ReportCpuShares(state, *threads, cpuSeconds, *measuredMs, count);
    }
}

BENCHMARK(BM_CarriedWholeUpdate)
    ->ArgName("report_ms")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace krm
