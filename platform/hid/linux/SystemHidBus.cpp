/*
 * Hands out one shared HidrawBus, built on the first call.
 */
#include "platform/SystemHidBus.h"

#include "platform/hid/linux/HidrawBus.h"

namespace krm {

HidBus& SystemHidBus() {
    static HidrawBus system;
    return system;
}

}  // namespace krm
