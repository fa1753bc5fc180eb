#include "platform/HidBus.h"

#include <atomic>

#include "platform/HidrawBus.h"

namespace krm {
namespace {

std::atomic<HidBus*> installed{nullptr};

}  // namespace

HidBus& HidBus::Active() {
    if (HidBus* bus = installed.load()) {
        return *bus;
    }
    static HidrawBus system;
    return system;
}

void HidBus::Install(HidBus* bus) {
    installed.store(bus);
}

}  // namespace krm
