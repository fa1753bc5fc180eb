/*
 * Lists the components of a firmware package for a report. The carried package is looked up and
 * split into slots, then goes through the same conversion as one the caller has split.
 */
#include "report/PackageComponents.h"

#include "firmware/PackageFault.h"
#include "platform/Resources.h"
#include "report/DeviceVersions.h"
#include "report/TextEncoding.h"

namespace krm {

std::vector<SupportReport::Component> PackageComponents(
    const std::array<ComponentSlot, kComponentKinds>& slots) {
    std::vector<SupportReport::Component> components;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        // Empty slots are left out, so an index into the result is not a component kind; the name
        // has to identify it.
        if (slots[kind].Present()) {
            components.push_back(
                {ComponentName(kind), Latin1ToUtf8(slots[kind].versionText), slots[kind].length});
        }
    }
    return components;
}

std::vector<SupportReport::Component> CarriedPackageComponents() {
    const std::span<const uint8_t> carried = Resources::Find("BIN", 131);
    const std::vector<uint8_t> bytes(carried.begin(), carried.end());
    std::array<ComponentSlot, kComponentKinds> slots;
    PackageFault fault;
    if (!SplitPackage(bytes, slots, &fault)) {
        return {};
    }
    return PackageComponents(slots);
}

}  // namespace krm
