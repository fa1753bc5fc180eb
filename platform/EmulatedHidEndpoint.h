#pragma once

#include <cstdint>
#include <span>

namespace krm {

// The device side of an emulated HID interface.
class EmulatedHidEndpoint {
  public:
    virtual ~EmulatedHidEndpoint() = default;

    // One output report written by the host, identifier byte first. Runs on the writer's thread;
    // false refuses the report and the host's write fails. A device whose endpoint takes nothing
    // holds the write for up to `timeoutMs` clock milliseconds (Clock::kInfinite: no limit).
    virtual bool OnOutputReport(std::span<const uint8_t> report, int timeoutMs) = 0;
};

}  // namespace krm
