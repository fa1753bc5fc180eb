#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "workers/DeviceMode.h"

namespace krm::test {

// Collects the watcher's reports, with the thread each one came from.
class ModeRecorder {
  public:
    // Real time a test waits for what should take a few 10 ms cycles; only reached on failure.
    static constexpr std::chrono::seconds kPatience{10};

    static void Record(DeviceMode mode, void* recorder);

    bool WaitForCount(size_t count);
    std::vector<DeviceMode> Reports() const;
    std::vector<uint32_t> Threads() const;

  private:
    void Add(DeviceMode mode);

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<DeviceMode> modes;
    std::vector<uint32_t> threads;
};

}  // namespace krm::test
