/*
 * Finds a device's place from one enumeration of the bus, matching vendor and product identifiers
 * against the products that belong to the mode.
 */
#include "workers/DevicePlace.h"

#include <vector>

#include "device/DeviceIdentity.h"

namespace krm {
namespace {

std::vector<uint16_t> ProductsOf(DeviceMode mode) {
    switch (mode) {
        case kModeNormal:
            return {kProductNormal, kProductNormalAlternate};
        case kModeUpdate:
            return {kProductUpdate};
        default:
            return {kProductNormal, kProductNormalAlternate, kProductUpdate};
    }
}

}  // namespace

std::string DevicePlace::OfMode(HidBus& bus, DeviceMode mode) {
    const std::vector<HidInterfaceInfo> listed = bus.Enumerate();
    // Product order outranks listing order: with 0x4026 listed ahead of 0x4021, normal mode still
    // yields the place of 0x4021.
    for (const uint16_t product : ProductsOf(mode)) {
        for (const HidInterfaceInfo& info : listed) {
            if (info.vendorId == kVendorId && info.productId == product) {
                return info.place;
            }
        }
    }
    return {};
}

}  // namespace krm
