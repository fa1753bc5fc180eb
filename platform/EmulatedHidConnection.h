#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/HidConnection.h"

namespace krm {

struct EmulatedHidPort;

// One open of an emulated device, with its own queue of input reports.
class EmulatedHidConnection : public HidConnection {
  public:
    explicit EmulatedHidConnection(std::shared_ptr<EmulatedHidPort> port);
    ~EmulatedHidConnection() override;

    bool GetInfo(HidInterfaceInfo* info) override;
    int ReadReport(uint8_t* report, size_t capacity) override;
    void AbortRead() override;
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override;

    // Called by the bus, under the port's lock.
    void Deliver(std::span<const uint8_t> report);
    void MarkGone();
    size_t Queued();
    // A reader waits in ReadReport with nothing left to read: it has handled every report.
    bool ReaderIdle();

  private:
    // Bounded like the kernel's per-reader ring; the oldest report is dropped on overflow.
    static constexpr size_t kQueueLimit = 4096;

    std::shared_ptr<EmulatedHidPort> port_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> input_;
    bool aborted_ = false;
    bool gone_ = false;
    int waitingReaders_ = 0;
};

}  // namespace krm
