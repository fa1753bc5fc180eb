#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "device/MessageHeader.h"
#include "platform/EmulatedHidBus.h"

namespace krm::test {

// A device on the emulated bus whose answers a test scripts, at the report level or per
// reassembled request. It keeps every report the host wrote.
class ScriptedHidDevice : public EmulatedHidEndpoint,
                          public std::enable_shared_from_this<ScriptedHidDevice> {
  public:
    using RequestHandler =
        std::function<void(ScriptedHidDevice& device, const std::vector<uint8_t>& request)>;

    static std::shared_ptr<ScriptedHidDevice> Create(EmulatedHidBus& bus);

    explicit ScriptedHidDevice(EmulatedHidBus& bus);

    // Plugs the device with a vendor-defined descriptor of the given data-byte report lengths.
    std::string Plug(uint16_t productId, int inputBytes = 64, int outputBytes = 64,
                     uint16_t vendorId = 0, uint8_t reportId = 0);
    void Unplug();
    const std::string& Path() const { return path_; }

    // Runs for each request reassembled from 0x80/0x81/0x82 reports, on the writer's thread.
    void OnRequest(RequestHandler handler);
    // Every later write is refused (the host's write fails).
    void RefuseWrites(bool refuse);
    // Every later write waits out its time-out and fails, as on an endpoint that takes nothing;
    // one without a time-out waits until the device is unplugged.
    void StallWrites();

    // Sends one input report: identifier 0, the type, then the segment zero-padded to 63 bytes.
    void SendReport(uint8_t type, std::span<const uint8_t> segment);
    // Sends a whole response as 0x83 [0x84...] [0x85] reports.
    void SendResponse(const MessageHeader& header, std::span<const uint8_t> payload = {});
    // Sends a message cut into first/middle/last segments with the given report types.
    void SendMessage(std::span<const uint8_t> message, uint8_t first, uint8_t middle, uint8_t last);

    // Waits until the host has read and handled every report sent so far and waits for the next
    // (bounded, for tests only).
    void AwaitInputRead() const;

    std::vector<std::vector<uint8_t>> Written() const;
    std::vector<std::vector<uint8_t>> Requests() const;

    bool OnOutputReport(std::span<const uint8_t> report, int timeoutMs) override;

  private:
    bool Collect(std::span<const uint8_t> report);
    void WaitOutStall(std::unique_lock<std::mutex>& lock, int timeoutMs);

    EmulatedHidBus& bus_;
    std::string path_;
    mutable std::mutex mutex_;
    RequestHandler handler_;
    bool refuse_ = false;
    bool stall_ = false;
    bool unplugged_ = false;
    std::condition_variable unpluggedChanged_;
    std::vector<std::vector<uint8_t>> written_;
    std::vector<std::vector<uint8_t>> requests_;
    std::vector<uint8_t> collecting_;
};

}  // namespace krm::test
