/*
 * Builds the firmware package that the fault matrix writes and checks a device model against it
 * afterwards. Both directions walk one component table and use one builder helper, so the image
 * expected in a slot is made exactly like the image that was packed.
 */
#include "tests/support/MatrixPackage.h"

#include <algorithm>

#include "emulator/CDeviceModel.h"
#include "firmware/ComponentKind.h"
#include "resources/PackageBuilder.h"
#include "tests/support/FaultCell.h"

namespace krm::test {
namespace {

struct MatrixComponent {
    const char* name;
    PackageKind kind;
    size_t slot;
    uint32_t bytes;
};

// UAMC's 8292 bytes (2 x 4096 + 100) are what give the matrix a first, a middle and a short last
// block.
constexpr MatrixComponent kMatrixComponents[] = {
    {"UAMC", PackageKind::Uamc, kKindUamc, kMatrixUamcBytes},
    {"FWUP", PackageKind::Fwup, kKindFwup, kMatrixFwupBytes}};

ComponentBuilder MatrixComponentBuilder(const MatrixComponent& component) {
    return ComponentBuilder(component.kind, component.bytes).Version(kMatrixVersion);
}

}  // namespace

std::vector<uint8_t> MatrixPackage() {
    PackageBuilder package;
    for (const MatrixComponent& component : kMatrixComponents) {
        package.Add(MatrixComponentBuilder(component));
    }
    return package.Build();
}

std::string DifferenceFromMatrixPackage(const CDeviceModel& model) {
    std::string difference;
    // Differences accumulate instead of stopping at the first, so a half-finished update shows
    // whole, for example "FWUP stores another image; FWUP runs 3.12; ".
    if (!model.IsOnBus() || model.Mode() != ModelMode::Normal) {
        difference += "not on the bus in normal mode; ";
    }
    for (const MatrixComponent& component : kMatrixComponents) {
        const std::string name = component.name;
        if (!std::ranges::equal(model.StoredImage(component.slot),
                                MatrixComponentBuilder(component).Build())) {
            difference += name + " stores another image; ";
        }
        if (model.Version(component.slot) != kMatrixVersion) {
            difference += name + " runs " + model.Version(component.slot) + "; ";
        }
    }
    return difference;
}

}  // namespace krm::test
