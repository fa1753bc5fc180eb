#pragma once

#include <cstdint>
#include <string>

#include "platform/HidBus.h"

namespace krm {

// The KRM-2468 the checks are about, from the bus's listing: nothing is opened.
struct PreflightTarget {
    std::string node;  // the interface's path, "/dev/hidraw3"; empty when none is connected
    std::string place;
    uint16_t productId = 0;
    bool emulated = false;  // an in-process bus: no node, rule or holder of the system applies

    bool Connected() const { return !node.empty(); }
    bool InUpdateMode() const;

    // The first KRM-2468 interface listed on `bus`, a normal-mode one before one in update mode.
    static PreflightTarget Find(HidBus& bus, bool emulated);
};

}  // namespace krm
