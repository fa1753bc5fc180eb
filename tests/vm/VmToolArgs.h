#pragma once

#include <cstdint>
#include <string_view>

namespace krm::vm {

// "--key=value" or "--key"; the value is empty without '='.
struct ToolArg {
    std::string_view key;
    std::string_view value;
};

ToolArg SplitArg(std::string_view arg);

// Decimal or 0x-hexadecimal, from 0 to `maximum`.
bool ParseNumber(std::string_view text, long maximum, long* value);

// "krm" (the configured vendor), "other" (any other vendor) or a number.
bool ParseVendor(std::string_view text, uint16_t* vendorId);

}  // namespace krm::vm
