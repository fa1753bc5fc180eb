/*
 * Keeps the process-wide choice of HID bus in an atomic pointer, falling back to the system bus
 * when null.
 */
#include "platform/HidBus.h"

#include <atomic>

#include "platform/SystemHidBus.h"

namespace krm {
namespace {

std::atomic<HidBus*> installed{nullptr};

}  // namespace

HidBus& HidBus::Active() {
    if (HidBus* bus = installed.load()) {
        return *bus;
    }
    return SystemHidBus();
}

void HidBus::Install(HidBus* bus) {
    installed.store(bus);
}

}  // namespace krm
