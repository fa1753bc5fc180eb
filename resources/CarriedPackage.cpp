/*
 * Generates the embedded package from two components. Sizes, masks and seeds are fixed, so each
 * call gives the same bytes; the order of the Add() calls sets the order inside.
 */
#include "resources/CarriedPackage.h"

#include "resources/PackageBuilder.h"

namespace krm {

std::vector<uint8_t> BuildCarriedPackage() {
    return PackageBuilder()
        .Add(ComponentBuilder(PackageKind::Uamc, kCarriedUamcSize)
                 .Version(kCarriedVersion)
                 .Mask(0x5A3C96E1, 0x0F1E2D3C)
                 .Seed(0x55414D43))
        .Add(ComponentBuilder(PackageKind::Fwup, kCarriedFwupSize)
                 .Version(kCarriedVersion)
                 .Mask(0xC3A5E10F, 0x96785A4B)
                 .Seed(0x46575550))
        .Build();
}

}  // namespace krm
