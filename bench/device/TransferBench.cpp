/*
 * Measures how fast the carried package's components pass through a device channel to an emulated
 * loader. The package is split once; each iteration then opens a new link on the installed bus,
 * sends the present slots in array order, and compares the loader's image with the last slot. Link
 * setup, that check and the teardown run with the timer paused. Process CPU time is summed by hand
 * beside the timer and set against a memcpy of the whole package.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "bench/MemcpyYardstick.h"
#include "device/CDeviceChannel.h"
#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "device/TransferCommands.h"
#include "firmware/SplitPackage.h"
#include "platform/EmulatedHidBus.h"
#include "resources/CarriedPackage.h"
#include "tests/device/TransferLoader.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm {
namespace {

using bench::MemcpyYardstick;

// A device in update mode on the emulated bus that answers at once, as its loader would, and a
// channel open to it.
struct Link {
    std::shared_ptr<test::ScriptedHidDevice> device;
    std::unique_ptr<test::TransferLoader> loader;
    // Declared last, so it is destroyed first, while the loader and the device are still there.
    std::unique_ptr<CDeviceChannel> channel = std::make_unique<CDeviceChannel>();
};

// Returns null when the open or the start of the receive thread fails; the half-built link is
// freed on that return. The device is plugged in and its loader attached before the open, so the
// channel meets a device ready to answer.
std::unique_ptr<Link> OpenLink(EmulatedHidBus& bus) {
    auto link = std::make_unique<Link>();
    link->device = test::ScriptedHidDevice::Create(bus);
    link->device->Plug(kProductUpdate);
    link->loader = std::make_unique<test::TransferLoader>(link->device);
    link->channel->SetReportLengths(kReportLength, kReportLength);
    if (link->channel->Hid().Open(kVendorId, kProductUpdate, kReportLength, kReportLength, 0) ==
            nullptr ||
        !link->channel->StartReceiveThread()) {
        return nullptr;
    }
    return link;
}

// Every component of the carried package written with command 138, as the update does, to a
// loader that answers at once; beside it, the CPU time of a memcpy of the same bytes.
void BM_CarriedPackageTransfer(benchmark::State& state) {
    const std::vector<uint8_t> package = BuildCarriedPackage();
    std::array<ComponentSlot, kComponentKinds> slots;
    if (!SplitPackage(package, slots)) {
        state.SkipWithError("the carried package does not split");
        return;
    }
    const ComponentSlot& last = slots[kKindFwup];
    EmulatedHidBus bus;
    HidBus::Install(&bus);
    double reports = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Link> link = OpenLink(bus);
        if (!link) {
            state.SkipWithError("no link to the emulated device");
            break;
        }
        state.ResumeTiming();

        const double cpuStart = MemcpyYardstick::ProcessCpuSeconds();
        int result = kStatusOk;
        for (const ComponentSlot& slot : slots) {
            // The first failing status stays in `result`, and the slots after it are skipped.
            if (!slot.Present() || result != kStatusOk) {
                continue;
            }
            CommandBlock block;
            block.pointers.data = slot.data.get();
            block.SetU32(4, slot.length);
            result = WriteComponent(link->channel.get(), &block);
        }
        // Pausing the timer does not stop process CPU time, so this reading has to come before the
        // check below.
        cpuSeconds += MemcpyYardstick::ProcessCpuSeconds() - cpuStart;

        state.PauseTiming();
        const std::vector<uint8_t> image = link->loader->Image();
        // Given both ends of both ranges, std::equal also fails on a difference in length, so a
        // truncated image does not pass.
        if (result != kStatusOk || !std::equal(image.begin(), image.end(), last.data.get(),
                                               last.data.get() + last.length)) {
            state.SkipWithError("the transfer failed");
        }
        reports += static_cast<double>(link->device->Written().size());
        link->device->Unplug();
        link.reset();
        state.ResumeTiming();
    }
    HidBus::Install(nullptr);
    // With no iteration done, the divisions below would be by zero.
    if (state.iterations() == 0) {
        return;
    }
    const double megabytes = static_cast<double>(package.size()) / (1024.0 * 1024.0);
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(package.size()) * state.iterations());
    state.counters["reports_per_s"] = benchmark::Counter(reports, benchmark::Counter::kIsRate);
    state.counters["reports_per_package"] = reports / iterations;
    // For example, 0.02 s over 10 iterations of a 2 MiB package is 20 ms / 20 MiB = 1 ms per MiB.
    const double cpuMsPerMiB = cpuSeconds * 1000.0 / (megabytes * iterations);
    const double memcpyMsPerMiB =
        MemcpyYardstick::Measure(package.size()).cpuSeconds * 1000.0 / megabytes;
    state.counters["cpu_ms_per_MiB"] = cpuMsPerMiB;
    state.counters["memcpy_cpu_ms_per_MiB"] = memcpyMsPerMiB;
    state.counters["ratio"] = cpuMsPerMiB / memcpyMsPerMiB;
}

BENCHMARK(BM_CarriedPackageTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace krm
