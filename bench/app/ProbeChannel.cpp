/*
 * Lets a probed program report to the process that started it, one newline-ended line at a time,
 * and end itself once its figures are sent.
 */
#include "bench/app/ProbeChannel.h"

#include <time.h>
#include <unistd.h>

#include <QTimer>
#include <cstdlib>

namespace krm::bench {
namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

void ProbeChannel::Send(const std::string& line) {
    const std::string text = line + "\n";
    size_t written = 0;
    // write may take only part of the text, so the rest is offered again; on an error the rest is
    // dropped.
    while (written < text.size()) {
        const ssize_t count = ::write(kDescriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            return;
        }
        written += static_cast<size_t>(count);
    }
}

void ProbeChannel::ReadyThenExit() {
    Send("ready");
    // Skips static destructors and exit handlers, so their work adds nothing to the CPU time the
    // parent reads.
    std::_Exit(0);
}

void ProbeChannel::MeasureIdleThenExit(std::chrono::milliseconds span) {
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    QTimer::singleShot(span, [cpuStart, wallStart] {
        const double cpu = ProcessCpuSeconds() - cpuStart;
        // The real span is measured because the timer may fire late.
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        Send("idle " + std::to_string(cpu) + " " + std::to_string(wall));
        std::_Exit(0);
    });
}

}  // namespace krm::bench
