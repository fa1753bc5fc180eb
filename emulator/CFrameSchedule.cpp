/*
 * Books consecutive slots by remembering when the last booked one ends.
 */
#include "emulator/CFrameSchedule.h"

namespace krm {

uint64_t CFrameSchedule::Book(uint64_t nowMs, uint32_t intervalMs) {
    const uint64_t start = NextFree(nowMs);
    nextFree_ = start + intervalMs;
    return start;
}

}  // namespace krm
