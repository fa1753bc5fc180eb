#pragma once

#include <memory>
#include <vector>

#include "platform/HidConnection.h"
#include "platform/HidInterfaceInfo.h"
#include "platform/ReportCaps.h"

namespace krm {

// One opened HID interface: the connection, what it told about itself, and the report buffers.
struct HidDeviceRecord {
    std::unique_ptr<HidConnection> connection;
    HidInterfaceInfo attributes;  // identifiers and version, as read from the open interface
    ReportCaps capabilities;
    std::vector<uint8_t> inputReport;   // capabilities.inputLength bytes
    std::vector<uint8_t> outputReport;  // capabilities.outputLength bytes
};

}  // namespace krm
