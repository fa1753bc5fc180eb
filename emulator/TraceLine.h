#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace krm {

// The bytes of one report after its identifier, as a trace line shows them.
inline constexpr size_t kTraceReportLength = 64;

// One line of a report trace (docs/tool.md, "--trace").
struct TraceLine {
    enum class Kind {
        kToDevice,    // "> hh hh ...": a report the host wrote
        kFromDevice,  // "< hh hh ...": a report the device sent
        kOpened,      // "+ 4022": the host opened the device, which showed this product
        kLeft,        // "-": the device left the bus
    };

    Kind kind = Kind::kToDevice;
    std::array<uint8_t, kTraceReportLength> report{};  // with kToDevice and kFromDevice
    uint16_t productId = 0;                            // with kOpened
};

}  // namespace krm
