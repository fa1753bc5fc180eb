#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace krm {

// The firmware package the updater carries as resource "BIN" 131: "UAMC" at
// offset 0 and "FWUP" right behind it, both of version "3.13", check flag set, mask kind 2.
inline constexpr std::string_view kCarriedResourceType = "BIN";
inline constexpr uint32_t kCarriedResourceId = 131;
inline constexpr uint32_t kCarriedUamcSize = 2'740'312;
inline constexpr uint32_t kCarriedFwupSize = 290'336;
inline constexpr uint32_t kCarriedPackageSize = kCarriedUamcSize + kCarriedFwupSize;
inline constexpr std::string_view kCarriedVersion = "3.13";
static_assert(kCarriedPackageSize == 3'030'648);

// The carried package, byte for byte as it is embedded. The device code is not ours to ship, so
// the payload is deterministic filler.
std::vector<uint8_t> BuildCarriedPackage();

}  // namespace krm
