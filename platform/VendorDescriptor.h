#pragma once

#include <cstdint>
#include <vector>

namespace krm {

// A report descriptor with one vendor-defined application collection (usage page 0xFF00) holding
// one input and one output report of `inputBytes` and `outputBytes` bytes. A length of 0 or less
// leaves that report out; `reportId` 0 declares no report identifiers. The KRM-2468 declares
// MakeVendorDescriptor(64, 64).
std::vector<uint8_t> MakeVendorDescriptor(int inputBytes, int outputBytes, uint8_t reportId = 0);

}  // namespace krm
