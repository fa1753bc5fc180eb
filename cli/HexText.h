#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

// Hex pairs such as "05 01 09 02", "05:01", "0x05,0x01" or "05010902"; nullopt when anything
// else stands in the text or a pair is incomplete.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text);

// Lower-case hex pairs, no separator.
std::string ToHex(std::span<const uint8_t> bytes);

}  // namespace krm
