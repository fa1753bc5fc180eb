// Speed of the package layer on the carried package (resource "BIN" 131). Target: the whole
// split-and-verify under 10 ms. The memcpy of the same 3 MB is the yardstick of this machine's
// memory bandwidth, measured in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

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

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> source = CarriedCopy();
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_Crc16(benchmark::State& state) {
    const std::vector<uint8_t> data = CarriedCopy();
    for (auto _ : state) {
        benchmark::DoNotOptimize(krm::Crc16(data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMicrosecond);

// The plain byte-wise table loop (the generator's), to show what slicing gains.
void BM_Crc16ByteWise(benchmark::State& state) {
    const std::vector<uint8_t> data = CarriedCopy();
    for (auto _ : state) {
        benchmark::DoNotOptimize(krm::GeneratorCrc16(data));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16ByteWise)->Unit(benchmark::kMicrosecond);

// Parse of the 2.7 MB "UAMC" component: unmask, checksum, re-mask in place, and its copy.
void BM_ParseUamc(benchmark::State& state) {
    std::vector<uint8_t> package = CarriedCopy();
    for (auto _ : state) {
        krm::CFirmFile file;
        if (file.Parse(package.data(), krm::kCarriedUamcSize) != krm::CFirmFile::kOk) {
            state.SkipWithError("Parse failed");
            break;
        }
        benchmark::DoNotOptimize(file.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * krm::kCarriedUamcSize));
}
BENCHMARK(BM_ParseUamc)->Unit(benchmark::kMicrosecond);

// The whole split-and-verify of the carried package, straight from the embedded bytes, with
// the slots released as the dialog does.
void BM_SplitCarriedPackage(benchmark::State& state) {
    const std::span<const uint8_t> package = krm::Resources::Find("BIN", 131);
    for (auto _ : state) {
        std::array<krm::ComponentSlot, krm::kComponentKinds> slots;
        if (!krm::SplitPackage(package, slots) || slots[1].versionText != L"3.13" ||
            slots[2].versionText != L"3.13") {
            state.SkipWithError("split failed");
            break;
        }
        benchmark::DoNotOptimize(slots[1].data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package.size()));
}
BENCHMARK(BM_SplitCarriedPackage)->Unit(benchmark::kMicrosecond);

}  // namespace
