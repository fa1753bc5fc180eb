#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/emulator/FrameFigures.h"
#include "device/CDeviceChannel.h"
#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "device/TransferCommands.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "firmware/SplitPackage.h"
#include "platform/EmulatedHidBus.h"
#include "platform/TracingHidBus.h"
#include "resources/CarriedPackage.h"

namespace krm {
namespace {

using Slots = std::array<ComponentSlot, kComponentKinds>;

ModelSettings UpdateMode(uint32_t reportMs) {
    ModelSettings settings;
    settings.mode = ModelMode::Update;
    settings.timing.reportMs = reportMs;
    return settings;
}

bool Kept(CBusDeviceAdapter& device, size_t kind, const ComponentSlot& slot) {
    return device.WithModel([&](const CDeviceModel& model) {
        const auto stored = model.StoredImage(kind);
        return std::ranges::equal(stored, slot.Bytes());
    });
}

// Every present component written with command 138 over a new link, as the update does; true
// when the device kept each one as sent.
bool TransferAll(const Slots& slots, CBusDeviceAdapter& device) {
    CDeviceChannel channel;
    channel.SetReportLengths(kReportLength, kReportLength);
    if (channel.Hid().Open(kVendorId, kProductUpdate, kReportLength, kReportLength, 0) == nullptr ||
        !channel.StartReceiveThread()) {
        return false;
    }
    bool kept = true;
    for (size_t kind = 0; kind < slots.size() && kept; ++kind) {
        if (!slots[kind].Present()) {
            continue;
        }
        CommandBlock block;
        block.pointers.data = slots[kind].data.get();
        block.SetU32(4, slots[kind].length);
        kept = WriteComponent(&channel, &block) == kStatusOk && Kept(device, kind, slots[kind]);
    }
    channel.Close();
    return kept;
}

// One transfer on `bus`, through `host` (the bus itself or a wrapper of it).
bool TransferOnNewDevice(const Slots& slots, EmulatedHidBus& bus, HidBus& host, uint32_t reportMs) {
    auto device = CBusDeviceAdapter::Create(bus, UpdateMode(reportMs));
    device->Start();
    HidBus::Install(&host);
    const bool kept = TransferAll(slots, *device);
    HidBus::Install(nullptr);
    device->Stop();
    return kept;
}

// Counts the reports of one untimed transfer.
bool CountWire(const Slots& slots, WireCount* count) {
    EmulatedHidBus bus;
    TracingHidBus tracing(bus, CountingSink(count));
    return TransferOnNewDevice(slots, bus, tracing, 0);
}

// Stop-and-wait limit: the fixed finish times, one frame per output report and one per
// awaited answer.
double YardstickMs(const Slots& slots, const WireCount& count, uint32_t reportMs) {
    const ModelTiming timing = UpdateMode(reportMs).timing;
    return FinishPausesMs(slots, timing) + (count.outputReports + count.requests) * reportMs;
}

// The carried package written to the emulated device, whose report time is the argument:
// 1 ms models full-speed USB frames, 0 runs as fast as the host allows. The CPU time counts
// the emulated device too, which runs in this process.
void BM_CarriedTransferOnFrames(benchmark::State& state) {
    const auto reportMs = static_cast<uint32_t>(state.range(0));
    Slots slots;
    WireCount count;
    if (!SplitPackage(BuildCarriedPackage(), slots) || !CountWire(slots, &count)) {
        state.SkipWithError("the carried package does not transfer");
        return;
    }
    EmulatedHidBus bus;
    double cpuSeconds = 0;
    const std::optional<double> measuredMs = TimeIterations(
        state, [&] { return TransferOnNewDevice(slots, bus, bus, reportMs); },
        "the transfer failed", &cpuSeconds);
    if (measuredMs) {
        ReportFigures(state, count, YardstickMs(slots, count, reportMs), *measuredMs);
        ReportThroughput(state, count, FinishPausesMs(slots, UpdateMode(reportMs).timing),
                         *measuredMs, cpuSeconds, kCarriedPackageSize);
    }
}

BENCHMARK(BM_CarriedTransferOnFrames)
    ->ArgName("report_ms")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace krm
