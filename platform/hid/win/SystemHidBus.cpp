/*
 * Hands out one shared WinHidBus, built on the first call.
 */
#include "platform/SystemHidBus.h"

#include "platform/hid/win/WinHidBus.h"

namespace krm {

HidBus& SystemHidBus() {
    static WinHidBus system;
    return system;
}

}  // namespace krm
