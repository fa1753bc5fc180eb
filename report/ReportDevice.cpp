/*
 * Describes a connected KRM-2468 by joining what the active bus lists with versions the caller
 * already holds.
 */
#include "report/ReportDevice.h"

#include "device/DeviceIdentity.h"
#include "platform/HidBus.h"
#include "report/DeviceVersions.h"

namespace krm {

std::optional<SupportReport::Device> ReportDevice(const CLinkOwner::Versions& versions) {
    // Listing order alone decides: with two devices connected the first is reported, even if it is
    // in update mode and the other is not, unlike in PreflightTarget::Find.
    for (const HidInterfaceInfo& info : HidBus::Active().Enumerate()) {
        const bool normal =
            info.productId == kProductNormal || info.productId == kProductNormalAlternate;
        if (info.vendorId != KRM_VENDOR_ID || (!normal && info.productId != kProductUpdate)) {
            continue;
        }
        SupportReport::Device device;
        device.vendorId = info.vendorId;
        device.productId = info.productId;
        device.mode = normal ? kModeNormal : kModeUpdate;
        device.place = info.place;
        device.versions = VersionTexts(versions);
        return device;
    }
    return std::nullopt;
}

}  // namespace krm
