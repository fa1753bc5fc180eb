#pragma once

#include <cstdint>

namespace krm {

// Progress of one transfer in percent (21, then 22 to 98, then 100) and the bytes the device has
// accepted so far, with the caller's context.
using ProgressCallback = void (*)(int progress, uint32_t acceptedBytes, uintptr_t context);

}  // namespace krm
