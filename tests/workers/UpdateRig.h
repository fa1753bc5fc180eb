#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/EmulatedHidBus.h"
#include "platform/LittleEndian.h"
#include "platform/TracingHidBus.h"

namespace krm::test {

// An emulated KRM-2468 on an in-process bus, installed as the active bus, with every request
// the host starts (its first report) recorded with the clock tick it was sent at.
class UpdateRig {
  public:
    struct SentRequest {
        uint32_t tick = 0;
        std::vector<uint8_t> bytes;  // the 63-byte first segment: header first

        uint8_t Kind() const { return bytes[0]; }
        uint16_t Opcode() const { return ReadU16(bytes, 1); }
        uint8_t Value() const { return bytes[3]; }
    };

    explicit UpdateRig(const std::string& settings);
    ~UpdateRig();

    std::vector<SentRequest> Requests() const;
    std::vector<SentRequest> RequestsOf(uint16_t opcode) const;
    CBusDeviceAdapter& Device() { return *device_; }
    EmulatedHidBus& Bus() { return bus_; }

  private:
    void Record(const std::string& line);

    EmulatedHidBus bus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    std::unique_ptr<TracingHidBus> tracing_;
    mutable std::mutex mutex_;
    std::vector<SentRequest> requests_;
};

}  // namespace krm::test
