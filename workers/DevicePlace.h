#pragma once

#include <string>

#include "platform/HidBus.h"
#include "workers/DeviceMode.h"

namespace krm {

// Where a KRM-2468 sits on the bus (HidInterfaceInfo::place), the key of its update lock, from
// the bus's listing alone: nothing is opened.
class DevicePlace {
  public:
    // The place of the first interface of ours listed in `mode`, products in the link's order
    // (normal: 0x4021, then 0x4026; update: 0x4022; any other mode: all three); empty when none
    // is.
    static std::string OfMode(HidBus& bus, DeviceMode mode);
};

}  // namespace krm
