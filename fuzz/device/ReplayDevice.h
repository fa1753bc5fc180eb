#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/EmulatedHidBus.h"

namespace krm::fuzz {

// A device on the in-process bus that answers each request with the next prepared batch of input
// reports, and leaves the bus once it has none left, so no sender ever waits for its time-out.
// A step request (0x0D0B) takes two batches: its acknowledgement and its completion notice.
class ReplayDevice : public EmulatedHidEndpoint {
  public:
    static constexpr size_t kSegment = 63;

    explicit ReplayDevice(EmulatedHidBus& bus) : bus_(bus) {}

    // A batch of reports: type byte first, then up to 63 segment bytes (zero-padded).
    void AddBatch(std::vector<std::vector<uint8_t>> reports);
    // A batch that carries `message` as a response: first, middle and last segments; a response
    // whose length field asks for more than its first segment always ends with a last segment.
    // With `middlesLost` only its first and last segments go out.
    void AddResponse(std::span<const uint8_t> message, bool middlesLost);

    // Input reports delivered so far.
    size_t Delivered() const;

    // The bus path the device was plugged at; set before the host opens it.
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& Path() const { return path_; }

    bool OnOutputReport(std::span<const uint8_t> report, int timeoutMs) override;

  private:
    bool RequestComplete(std::span<const uint8_t> report, uint16_t* opcode);
    void DeliverNext();

    EmulatedHidBus& bus_;
    std::string path_;
    mutable std::mutex mutex_;
    std::deque<std::vector<std::vector<uint8_t>>> batches_;
    size_t delivered_ = 0;
    bool collecting_ = false;
    uint16_t opcode_ = 0;
};

}  // namespace krm::fuzz
