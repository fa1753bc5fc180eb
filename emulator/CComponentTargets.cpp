/*
 * Translates between component kinds and the device's two code sets, with a kind's position in
 * each table as the link.
 */
#include "emulator/CComponentTargets.h"

#include <algorithm>
#include <array>

#include "firmware/ComponentKind.h"

namespace krm {

namespace {

// Indexed by component kind: TIPA, UAMC, FWUP, FQI, AGPF.
constexpr std::array<uint8_t, kComponentKinds> kTargetCodes = {0, 3, 2, 4, 1};
constexpr std::array<uint8_t, kComponentKinds> kSelectors = {0, 33, 32, 34, 1};

// The codes within a table are distinct, so the first match is the only one: target code 3 is
// found at index 1, selector 34 at index 3.
std::optional<size_t> IndexOf(const std::array<uint8_t, kComponentKinds>& codes, uint8_t code) {
    const auto found = std::find(codes.begin(), codes.end(), code);
    if (found == codes.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - codes.begin());
}

}  // namespace

std::optional<size_t> CComponentTargets::KindOfTarget(uint8_t targetCode) {
    return IndexOf(kTargetCodes, targetCode);
}

std::optional<size_t> CComponentTargets::KindOfSelector(uint8_t selector) {
    return IndexOf(kSelectors, selector);
}

uint8_t CComponentTargets::TargetOfKind(size_t kind) {
    // Throws std::out_of_range for a kind past the table.
    return kTargetCodes.at(kind);
}

uint8_t CComponentTargets::SelectorOfKind(size_t kind) {
    return kSelectors.at(kind);
}

}  // namespace krm
