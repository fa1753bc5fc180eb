// Speed of the package layer on the carried package (resource "BIN" 131). Target: the whole
// split-and-verify under 10 ms. Beside each figure, a memcpy of the same bytes measured in the
// same run: the yardstick of this machine's memory bandwidth.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/MemcpyYardstick.h"
#include "firmware/CFirmFile.h"
#include "firmware/Crc16.h"
#include "firmware/SplitPackage.h"
#include "platform/Resources.h"
#include "resources/CarriedPackage.h"
#include "resources/ComponentBuilder.h"

namespace {

std::vector<uint8_t> CarriedCopy() {
    const std::span<const uint8_t> package = krm::Resources::Find("BIN", 131);
    return {package.begin(), package.end()};
}

// Runs `body` for every iteration and reports it beside a memcpy of `bytes`, both in process CPU
// time, which a busy machine disturbs less than wall time.
template <class Body>
void RunBesideMemcpy(benchmark::State& state, size_t bytes, Body body) {
    using krm::bench::MemcpyYardstick;
    const double cpuStart = MemcpyYardstick::ProcessCpuSeconds();
    for (auto _ : state) {
        if (!body()) {
            return;
        }
    }
    const double measured =
        (MemcpyYardstick::ProcessCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    const double yardstick = MemcpyYardstick::Measure(bytes).cpuSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["measured_cpu_us"] = measured * 1e6;
    state.counters["yardstick_cpu_us"] = yardstick * 1e6;
    state.counters["memcpy_bytes_per_second"] = static_cast<double>(bytes) / yardstick;
    state.counters["ratio"] = measured / yardstick;
}

void BM_Crc16(benchmark::State& state) {
    const std::vector<uint8_t> data = CarriedCopy();
    RunBesideMemcpy(state, data.size(), [&] {
        benchmark::DoNotOptimize(krm::Crc16(data.data(), data.size()));
        return true;
    });
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMicrosecond);

// The plain byte-wise table loop (the generator's), to show what slicing gains.
void BM_Crc16ByteWise(benchmark::State& state) {
    const std::vector<uint8_t> data = CarriedCopy();
    RunBesideMemcpy(state, data.size(), [&] {
        benchmark::DoNotOptimize(krm::GeneratorCrc16(data));
        return true;
    });
}
BENCHMARK(BM_Crc16ByteWise)->Unit(benchmark::kMicrosecond);

// Parse of the 2.7 MB "UAMC" component: unmask, checksum, re-mask in place, and its copy.
void BM_ParseUamc(benchmark::State& state) {
    std::vector<uint8_t> package = CarriedCopy();
    RunBesideMemcpy(state, krm::kCarriedUamcSize, [&] {
        krm::CFirmFile file;
        if (file.Parse(package.data(), krm::kCarriedUamcSize) != krm::CFirmFile::kOk) {
            state.SkipWithError("Parse failed");
            return false;
        }
        benchmark::DoNotOptimize(file.GetData());
        return true;
    });
}
BENCHMARK(BM_ParseUamc)->Unit(benchmark::kMicrosecond);

// The whole split-and-verify of the carried package, straight from the embedded bytes, with
// the slots released as the dialog does.
void BM_SplitCarriedPackage(benchmark::State& state) {
    const std::span<const uint8_t> package = krm::Resources::Find("BIN", 131);
    RunBesideMemcpy(state, package.size(), [&] {
        std::array<krm::ComponentSlot, krm::kComponentKinds> slots;
        if (!krm::SplitPackage(package, slots) || slots[1].versionText != L"3.13" ||
            slots[2].versionText != L"3.13") {
            state.SkipWithError("split failed");
            return false;
        }
        benchmark::DoNotOptimize(slots[1].data.get());
        return true;
    });
}
BENCHMARK(BM_SplitCarriedPackage)->Unit(benchmark::kMicrosecond);

}  // namespace
