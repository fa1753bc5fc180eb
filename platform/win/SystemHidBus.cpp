/*
 * Hands out one Windows HID bus, built on the first call.
 */
#include "platform/SystemHidBus.h"

#include "platform/win/WinHidBus.h"

namespace krm {

HidBus& SystemHidBus() {
    static WinHidBus system;
    return system;
}

}  // namespace krm
