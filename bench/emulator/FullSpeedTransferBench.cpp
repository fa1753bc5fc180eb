#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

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

// What the transfer puts on the wire; the same at every report time.
struct WireCount {
    double outputReports = 0;
    double requests = 0;  // each waits for its answer before the next goes
};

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
    if (channel.hid.Open(kVendorId, kProductUpdate, kReportLength, kReportLength, 0) == nullptr ||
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

// Counts the reports of one untimed transfer: '>' lines go to the device, and a first report
// (type 0x80) opens a request.
bool CountWire(const Slots& slots, WireCount* count) {
    EmulatedHidBus bus;
    TracingHidBus tracing(bus, [count](const std::string& line) {
        if (line.starts_with(">")) {
            ++count->outputReports;
            count->requests += line.starts_with("> 80") ? 1 : 0;
        }
    });
    return TransferOnNewDevice(slots, bus, tracing, 0);
}

// Stop-and-wait limit: the fixed finish times, one frame per output report and one per
// awaited answer.
double YardstickMs(const Slots& slots, const WireCount& count, uint32_t reportMs) {
    const ModelTiming timing = UpdateMode(reportMs).timing;
    double pauses = 0;
    for (size_t kind = 0; kind < slots.size(); ++kind) {
        pauses += slots[kind].Present() ? timing.finishMs[kind] : 0;
    }
    return pauses + (count.outputReports + count.requests) * reportMs;
}

// The carried package written to the emulated device, whose report time is the argument:
// 1 ms models full-speed USB frames, 0 runs as fast as the host allows.
void BM_CarriedTransferOnFrames(benchmark::State& state) {
    const auto reportMs = static_cast<uint32_t>(state.range(0));
    Slots slots;
    WireCount count;
    if (!SplitPackage(BuildCarriedPackage(), slots) || !CountWire(slots, &count)) {
        state.SkipWithError("the carried package does not transfer");
        return;
    }
    EmulatedHidBus bus;
    double measuredMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool kept = TransferOnNewDevice(slots, bus, bus, reportMs);
        measuredMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!kept) {
            state.SkipWithError("the transfer failed");
            return;
        }
    }
    const double yardstickMs = YardstickMs(slots, count, reportMs);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["output_reports"] = count.outputReports;
    state.counters["answers"] = count.requests;
    state.counters["yardstick_ms"] = yardstickMs;
    state.counters["measured_ms"] = measuredMs / iterations;
    state.counters["efficiency"] = yardstickMs * iterations / measuredMs;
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
