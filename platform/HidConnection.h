#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/HidInterfaceInfo.h"

namespace krm {

// One open HID interface. Reports always carry the report-identifier byte first (0 on a device
// without numbered reports), whatever the backend's own convention is.
class HidConnection {
  public:
    virtual ~HidConnection() = default;

    // Identifiers, version and report descriptor, read from the open interface itself.
    virtual bool GetInfo(HidInterfaceInfo* info) = 0;

    // Blocks until one input report arrives and stores at most `capacity` bytes of it. Returns the
    // number of bytes stored, or -1 when the read was aborted or the device is gone.
    virtual int ReadReport(uint8_t* report, size_t capacity) = 0;

    // Wakes a blocked ReadReport from another thread; every later read fails as well.
    virtual void AbortRead() = 0;

    // Writes one output report; false when refused, the device is gone, or `timeoutMs` clock
    // milliseconds pass first (Clock::kInfinite: no limit).
    virtual bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) = 0;
};

}  // namespace krm
