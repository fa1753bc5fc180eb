#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krm {

// What the bus tells about one present HID interface.
struct HidInterfaceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
    std::vector<uint8_t> descriptor;  // raw report descriptor
};

}  // namespace krm
