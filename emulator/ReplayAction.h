#pragma once

#include <array>
#include <cstdint>

#include "emulator/TraceLine.h"

namespace krm {

// What a replayed device does next, as the recording shows it.
struct ReplayAction {
    enum class Type {
        kSend,    // send `report` to the host
        kLeave,   // leave the bus
        kAppear,  // be on the bus showing `productId`: come back after `delayMs`, or re-plug
    };

    Type type = Type::kSend;
    std::array<uint8_t, kTraceReportLength> report{};
    uint16_t productId = 0;
    uint32_t delayMs = 0;  // clock milliseconds the recording took for it
};

}  // namespace krm
