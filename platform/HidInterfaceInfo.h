#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReportCaps.h"

namespace krm {

// What the bus tells about one present HID interface.
struct HidInterfaceInfo {
    std::string path;
    // Where the device sits on the bus, the same while it stays on that port, also when it comes
    // back under its other identity (normal and update mode): the USB port path on hidraw. Keys
    // the update lock (CUpdateLock). Enumerate never leaves it empty: a bus that cannot tell
    // gives the path. An open interface's GetInfo does not fill it; CHidDevice copies it from
    // the listing.
    std::string place;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
    // The device's serial number where the bus tells it; personal: never in a report.
    std::string serialNumber;
    std::vector<uint8_t> descriptor;  // raw report descriptor
    // What the system's own HID parser found, from a bus that gives no raw descriptor (Windows);
    // used only while `descriptor` is empty.
    std::optional<ReportCaps> systemCaps;
};

}  // namespace krm
