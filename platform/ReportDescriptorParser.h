#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ReportCaps.h"

namespace krm {

// Reads a raw HID report descriptor (HID 1.11, section 6.2.2) far enough to know report lengths.
class ReportDescriptorParser {
  public:
    // False for a malformed or truncated descriptor, with the reason in `error` when given.
    static bool Parse(std::span<const uint8_t> descriptor, ReportCaps* caps,
                      std::string* error = nullptr);
};

}  // namespace krm
