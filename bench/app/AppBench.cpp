// The updater window as a program: its start to the licence window, its peak memory over a whole
// update and its CPU share while the main window waits, each beside a bare Qt dialog program
// measured in the same run. Both run as child processes on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/app/ChildProgram.h"
#include "resources/CarriedPackage.h"

namespace krm::bench {
namespace {

constexpr double kStartupGoalRatio = 1.5;
constexpr double kIdleGoalPercent = 0.5;
constexpr double kPackageCopies = 4;
constexpr int kUpdatedText = 4005;

// The program's first line when it is `expected` and the program ended well.
std::optional<ChildProgram::Outcome> RunExpecting(const char* path, const std::string& argument,
                                                  const std::string& expected) {
    std::optional<ChildProgram::Outcome> outcome = ChildProgram::Run(path, argument);
    if (!outcome || outcome->exitCode != 0 || outcome->lines.empty() ||
        outcome->lines.front() != expected) {
        return std::nullopt;
    }
    return outcome;
}

// The share of one core from an "idle <cpu s> <wall s>" line, in percent.
std::optional<double> IdlePercent(const ChildProgram::Outcome& outcome) {
    if (outcome.lines.size() < 2) {
        return std::nullopt;
    }
    std::istringstream line(outcome.lines[1]);
    std::string word;
    double cpu = 0;
    double wall = 0;
    if (!(line >> word >> cpu >> wall) || word != "idle" || wall <= 0) {
        return std::nullopt;
    }
    return 100.0 * cpu / wall;
}

// The middle of `values`.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// From the start of the process to its first modal window shown: the updater's licence window,
// the bare program's dialog, in turns. Beside the median wall times, the best of each (the run the
// busy machine disturbed least) and the CPU time the processes took until then, which other
// processes on the machine do not stretch, and the peak memory of each at its window.
void BM_StartupToFirstWindow(benchmark::State& state) {
    std::vector<double> updaterSeconds;
    std::vector<double> bareSeconds;
    std::vector<double> updaterCpu;
    std::vector<double> bareCpu;
    std::vector<double> updaterPeak;
    std::vector<double> barePeak;
    for (auto _ : state) {
        const auto bare = RunExpecting(KRM_BARE_DIALOG, "startup", "ready");
        const auto updater = RunExpecting(KRM_UPDATER_PROBE, "startup", "ready");
        if (!bare || !updater) {
            state.SkipWithError("a program did not show its window");
            return;
        }
        bareSeconds.push_back(bare->firstLineSeconds);
        updaterSeconds.push_back(updater->firstLineSeconds);
        bareCpu.push_back(bare->cpuSeconds);
        updaterCpu.push_back(updater->cpuSeconds);
        barePeak.push_back(bare->peakRssMiB);
        updaterPeak.push_back(updater->peakRssMiB);
        state.SetIterationTime(updater->firstLineSeconds);
    }
    const double measured = Median(updaterSeconds);
    const double yardstick = Median(bareSeconds);
    const double best = *std::min_element(updaterSeconds.begin(), updaterSeconds.end());
    const double bestYardstick = *std::min_element(bareSeconds.begin(), bareSeconds.end());
    state.counters["measured_ms"] = 1000.0 * measured;
    state.counters["yardstick_ms"] = 1000.0 * yardstick;
    state.counters["ratio"] = measured / yardstick;
    state.counters["best_ratio"] = best / bestYardstick;
    state.counters["cpu_ms"] = 1000.0 * Median(updaterCpu);
    state.counters["yardstick_cpu_ms"] = 1000.0 * Median(bareCpu);
    state.counters["cpu_ratio"] = Median(updaterCpu) / Median(bareCpu);
    state.counters["goal_ratio"] = kStartupGoalRatio;
    state.counters["peak_MiB"] = Median(updaterPeak);
    state.counters["yardstick_peak_MiB"] = Median(barePeak);
}
BENCHMARK(BM_StartupToFirstWindow)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// The updater's peak resident memory over a whole update of the carried package, beside the bare
// program's at its window plus four copies of the package.
void BM_PeakMemoryWholeUpdate(benchmark::State& state) {
    for (auto _ : state) {
        const auto update =
            RunExpecting(KRM_UPDATER_PROBE, "update", "updated " + std::to_string(kUpdatedText));
        const auto bare = RunExpecting(KRM_BARE_DIALOG, "startup", "ready");
        if (!update || !bare) {
            state.SkipWithError("the update or the bare program failed");
            return;
        }
        const double packageMiB = kCarriedPackageSize / (1024.0 * 1024.0);
        const double yardstick = bare->peakRssMiB + kPackageCopies * packageMiB;
        state.counters["peak_MiB"] = update->peakRssMiB;
        state.counters["bare_MiB"] = bare->peakRssMiB;
        state.counters["package_MiB"] = packageMiB;
        state.counters["yardstick_MiB"] = yardstick;
        state.counters["ratio"] = update->peakRssMiB / yardstick;
    }
}
BENCHMARK(BM_PeakMemoryWholeUpdate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main window ready and waiting for 10 s while the watcher polls, the emulated device on the
// bus (1) or not (0), beside the bare program's dialog waiting as long.
void BM_IdleWindowCpu(benchmark::State& state) {
    const char* mode = state.range(0) != 0 ? "idle-present" : "idle-absent";
    for (auto _ : state) {
        const auto updater = RunExpecting(KRM_UPDATER_PROBE, mode, "ready");
        const auto bare = RunExpecting(KRM_BARE_DIALOG, "idle", "ready");
        const std::optional<double> updaterPercent = updater ? IdlePercent(*updater) : std::nullopt;
        const std::optional<double> barePercent = bare ? IdlePercent(*bare) : std::nullopt;
        if (!updaterPercent || !barePercent) {
            state.SkipWithError("no idle figures");
            return;
        }
        state.counters["cpu_percent"] = *updaterPercent;
        state.counters["yardstick_cpu_percent"] = *barePercent;
        state.counters["goal_percent"] = kIdleGoalPercent;
        state.counters["peak_MiB"] = updater->peakRssMiB;
    }
}
BENCHMARK(BM_IdleWindowCpu)
    ->ArgName("device")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace krm::bench
