#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/HidConnection.h"
#include "platform/HidInterfaceInfo.h"

namespace krm {

// The seam between the device link and the operating system's HID access.
class HidBus {
  public:
    virtual ~HidBus() = default;

    // The HID interfaces present now, in a stable enumeration order.
    virtual std::vector<HidInterfaceInfo> Enumerate() = 0;

    // Opens an interface for reading and writing, shared with other openers; null on failure.
    virtual std::unique_ptr<HidConnection> Open(const std::string& path) = 0;

    // The bus the device link uses: the system's hidraw bus unless another one was installed.
    static HidBus& Active();

    // Installs `bus` (not owned) as the active bus; null restores the system's.
    static void Install(HidBus* bus);
};

}  // namespace krm
