#pragma once

#include <array>
#include <vector>

#include "firmware/ComponentKind.h"
#include "firmware/SplitPackage.h"
#include "report/SupportReport.h"

namespace krm {

// A split package's components as a report lists them, in slot order.
std::vector<SupportReport::Component> PackageComponents(
    const std::array<ComponentSlot, kComponentKinds>& slots);

// The same for the package this program carries; empty when it does not split.
std::vector<SupportReport::Component> CarriedPackageComponents();

}  // namespace krm
