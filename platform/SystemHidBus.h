#pragma once

#include "platform/HidBus.h"

namespace krm {

// The operating system's own HID bus: hidraw on Linux, the HID class driver on Windows.
HidBus& SystemHidBus();

}  // namespace krm
