#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "emulator/ModelProtocol.h"

namespace krm {

// One input report for the host, without the report-identifier byte.
using ModelInputReport = std::array<uint8_t, kModelReportLength>;

// What the adapter must do on the bus for the device.
struct PendingBusAction {
    enum class Type { Unplug, Replug };

    Type type = Type::Unplug;
    uint16_t productId = 0;  // the identifier to show after a Replug

    bool operator==(const PendingBusAction&) const = default;
};

// The next thing the model wants delivered: a report or a bus action.
using ModelOutput = std::variant<ModelInputReport, PendingBusAction>;

}  // namespace krm
