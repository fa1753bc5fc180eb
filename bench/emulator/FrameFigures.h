#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "bench/MemcpyYardstick.h"
#include "emulator/ModelSettings.h"
#include "firmware/ComponentSlot.h"

namespace krm {

// What a run puts on the wire: the reports sent to the device, and the requests among them, each
// of which waits for its answer before the next goes.
struct WireCount {
    double outputReports = 0;
    double requests = 0;
};

// A trace sink that counts: '>' lines go to the device, and a first report (type 0x80) opens a
// request.
inline std::function<void(const std::string&)> CountingSink(WireCount* count) {
    return [count](const std::string& line) {
        if (line.starts_with(">")) {
            ++count->outputReports;
            count->requests += line.starts_with("> 80") ? 1 : 0;
        }
    };
}

// The finish times of the components present: fixed pauses of every write.
inline double FinishPausesMs(const std::array<ComponentSlot, kComponentKinds>& slots,
                             const ModelTiming& timing) {
    double pauses = 0;
    for (size_t kind = 0; kind < slots.size(); ++kind) {
        pauses += slots[kind].Present() ? timing.finishMs[kind] : 0;
    }
    return pauses;
}

// The real time all iterations of `run` took, in ms; none once one of them did not work. The
// process CPU time they took is added to `cpuSeconds` when given.
template <class Run>
std::optional<double> TimeIterations(benchmark::State& state, Run run, const char* failure,
                                     double* cpuSeconds = nullptr) {
    double measuredMs = 0;
    for (auto _ : state) {
        const double cpuStart = bench::MemcpyYardstick::ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool worked = run();
        measuredMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (cpuSeconds != nullptr) {
            *cpuSeconds += bench::MemcpyYardstick::ProcessCpuSeconds() - cpuStart;
        }
        if (!worked) {
            state.SkipWithError(failure);
            return std::nullopt;
        }
    }
    return measuredMs;
}

// The run's figures beside its yardstick, as benchmark counters.
inline void ReportFigures(benchmark::State& state, const WireCount& count, double yardstickMs,
                          double measuredMs) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["output_reports"] = count.outputReports;
    state.counters["answers"] = count.requests;
    state.counters["yardstick_ms"] = yardstickMs;
    state.counters["measured_ms"] = measuredMs / iterations;
    state.counters["efficiency"] = yardstickMs * iterations / measuredMs;
}

// Output reports per second of wire time (the measured time less the fixed pauses), and the
// process CPU time per MiB written beside a memcpy of the same bytes.
inline void ReportThroughput(benchmark::State& state, const WireCount& count, double pausesMs,
                             double measuredMs, double cpuSeconds, size_t bytes) {
    const double iterations = static_cast<double>(state.iterations());
    const double mebibytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double cpuMsPerMiB = cpuSeconds * 1000.0 / (mebibytes * iterations);
    const double memcpyMsPerMiB =
        bench::MemcpyYardstick::Measure(bytes).cpuSeconds * 1000.0 / mebibytes;
    state.counters["reports_per_s"] =
        count.outputReports * 1000.0 / (measuredMs / iterations - pausesMs);
    state.counters["cpu_ms_per_MiB"] = cpuMsPerMiB;
    state.counters["memcpy_cpu_ms_per_MiB"] = memcpyMsPerMiB;
    state.counters["cpu_ratio"] = cpuMsPerMiB / memcpyMsPerMiB;
}

}  // namespace krm
