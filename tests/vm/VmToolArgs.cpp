/*
 * Splits command-line arguments at the first '=' and turns their values into numbers or vendor
 * identifiers, reporting bad text by returning false; the views from SplitArg point into the
 * caller's text.
 */
#include "tests/vm/VmToolArgs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "device/DeviceIdentity.h"

namespace krm::vm {

ToolArg SplitArg(std::string_view arg) {
    const size_t equals = arg.find('=');
    if (equals == std::string_view::npos) {
        return {arg, {}};
    }
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

// The copy gives strtol its terminating zero. The end checks refuse empty text and trailing
// characters, as in 12x. *value is written even on failure.
bool ParseNumber(std::string_view text, long maximum, long* value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(copy.c_str(), &end, 0);
    return errno == 0 && end != copy.c_str() && *end == '\0' && *value >= 0 && *value <= maximum;
}

// "other" flips bits rather than naming a vendor, so it differs whatever the build configured.
bool ParseVendor(std::string_view text, uint16_t* vendorId) {
    long value = 0;
    if (text == "krm") {
        *vendorId = kVendorId;
    } else if (text == "other") {
        *vendorId = static_cast<uint16_t>(kVendorId ^ 0x0101);
    } else if (ParseNumber(text, 0xFFFF, &value)) {
        *vendorId = static_cast<uint16_t>(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace krm::vm
