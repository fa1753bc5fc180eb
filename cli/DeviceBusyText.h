#pragma once

namespace krm {

// What `versions` and `update` say, before exiting with 1, when another program holds the
// device's update lock; nothing was sent to the device.
inline constexpr char kDeviceBusyText[] =
    "Another program is updating this KRM-2468; wait until it has finished.";

}  // namespace krm
