#pragma once

#include <chrono>
#include <string>

namespace krm::bench {

// The line a probed program sends to the benchmark that started it, on descriptor 3, and the
// figures it can measure of itself.
class ProbeChannel {
  public:
    static constexpr int kDescriptor = 3;

    static void Send(const std::string& line);
    // Sends "ready" and ends the process at once: nothing after the window is measured.
    [[noreturn]] static void ReadyThenExit();
    // Measures the process's CPU time over `span` of wall time from now, with the event loop
    // running, then sends "idle <cpu seconds> <wall seconds>" and ends the process.
    static void MeasureIdleThenExit(std::chrono::milliseconds span);
};

}  // namespace krm::bench
