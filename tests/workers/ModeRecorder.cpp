/*
 * Stores the reported modes under a mutex and wakes a test waiting for a given number of them.
 * Reports and Threads return copies, in which entry i of each belongs to the same report.
 */
#include "tests/workers/ModeRecorder.h"

#include "platform/MessageQueue.h"

namespace krm::test {

void ModeRecorder::Record(DeviceMode mode, void* recorder) {
    static_cast<ModeRecorder*>(recorder)->Add(mode);
}

bool ModeRecorder::WaitForCount(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kPatience, [this, count] { return modes.size() >= count; });
}

std::vector<DeviceMode> ModeRecorder::Reports() const {
    std::lock_guard<std::mutex> guard(mutex);
    return modes;
}

std::vector<uint32_t> ModeRecorder::Threads() const {
    std::lock_guard<std::mutex> guard(mutex);
    return threads;
}

void ModeRecorder::Add(DeviceMode mode) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        modes.push_back(mode);
        threads.push_back(MessageQueue::CurrentThreadId());
    }
    // Notified after the lock is released, so a woken waiter need not block on it again.
    changed.notify_all();
}

}  // namespace krm::test
