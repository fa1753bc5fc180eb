#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/ModelFaultSettings.h"

namespace krm {

// Values of the settings string, each empty when malformed.
class CSettingsValue {
  public:
    // Decimal, or hexadecimal after "0x", within 0 to `maximum`.
    static std::optional<uint32_t> Number(std::string_view text, uint32_t maximum = UINT32_MAX);
    // 0, 1, false, true, no or yes.
    static std::optional<bool> Flag(std::string_view text);
    // OPCODE, OPCODE@N, OPCODE@N*COUNT or OPCODE@N+ (every attempt from N on).
    static std::optional<ModelAnswerFaultRule> Rule(ModelAnswerFault fault, std::string_view text);
    // before-restart, restart, ramp, block:K or finish; K goes to `block`.
    static std::optional<ModelUnplugPoint> UnplugPoint(std::string_view text, uint32_t* block);
    // "block:K" (K set), or "none" (K empty).
    static bool StallPoint(std::string_view text, std::optional<uint32_t>* block);
    // Printable characters without commas, at most 16.
    static bool IsVersionText(std::string_view text);
    // 1 to 32 letters, digits, '.', '_' or '-'.
    static bool IsPortName(std::string_view text);
};

}  // namespace krm
