#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krm::bench {

// What copying `bytes` with memcpy costs on this machine now: the yardstick measured in the same
// run as the figure beside it. The buffers are touched once before the timed copies.
class MemcpyYardstick {
  public:
    struct Cost {
        double wallSeconds = 0;  // per copy
        double cpuSeconds = 0;   // process CPU time per copy
    };

    static Cost Measure(size_t bytes) {
        std::vector<uint8_t> source(bytes, 0x5A);
        std::vector<uint8_t> target(bytes, 0);
        Copy(source, target);
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        int copies = 0;
        do {
            Copy(source, target);
            ++copies;
        } while (std::chrono::steady_clock::now() - wallStart < kMinimumSpan);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return {wall / copies, (ProcessCpuSeconds() - cpuStart) / copies};
    }

    static double ProcessCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

  private:
    static constexpr std::chrono::milliseconds kMinimumSpan{200};

    static void Copy(const std::vector<uint8_t>& source, std::vector<uint8_t>& target) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
};

}  // namespace krm::bench
