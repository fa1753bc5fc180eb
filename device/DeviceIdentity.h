#pragma once

#include <cstdint>

namespace krm {

// How the KRM-2468 shows itself on the bus. The vendor identifier is set at build time.
inline constexpr uint16_t kVendorId = KRM_VENDOR_ID;
inline constexpr uint16_t kProductNormal = 0x4021;
inline constexpr uint16_t kProductNormalAlternate = 0x4026;
inline constexpr uint16_t kProductUpdate = 0x4022;

// Report lengths after the report-identifier byte.
inline constexpr int kReportLength = 64;

}  // namespace krm
