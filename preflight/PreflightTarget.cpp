/*
 * Takes one bus listing and copies the path, place and product of the KRM-2468 interface it
 * prefers.
 */
#include "preflight/PreflightTarget.h"

#include <array>

#include "device/DeviceIdentity.h"

namespace krm {

bool PreflightTarget::InUpdateMode() const {
    return productId == kProductUpdate;
}

PreflightTarget PreflightTarget::Find(HidBus& bus, bool emulated) {
    constexpr std::array kProducts = {kProductNormal, kProductNormalAlternate, kProductUpdate};
    const std::vector<HidInterfaceInfo> listed = bus.Enumerate();
    PreflightTarget target;
    target.emulated = emulated;
    // Products form the outer loop, so a normal-mode interface listed last still wins over an
    // update-mode one listed first.
    for (const uint16_t product : kProducts) {
        for (const HidInterfaceInfo& info : listed) {
            if (info.vendorId == kVendorId && info.productId == product) {
                target.node = info.path;
                target.place = info.place;
                target.productId = product;
                return target;
            }
        }
    }
    // Without a match node stays empty, and Connected() is false.
    return target;
}

}  // namespace krm
