/*
 * Defines the process-wide mode, which reads as unknown until something is stored.
 */
#include "workers/DeviceMode.h"

namespace krm {

std::atomic<DeviceMode> lastMode{kModeUnknown};

}  // namespace krm
