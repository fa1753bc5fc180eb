#include "platform/CTimerResolution.h"

// The timer calls build on the types of windows.h.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

namespace krm {
namespace {

constexpr UINT kPeriodMs = 1;

}  // namespace

CTimerResolution::CTimerResolution() : fine_(timeBeginPeriod(kPeriodMs) == TIMERR_NOERROR) {}

// Every granted timeBeginPeriod needs its timeEndPeriod, or the raise outlives the update.
CTimerResolution::~CTimerResolution() {
    if (fine_) {
        timeEndPeriod(kPeriodMs);
    }
}

}  // namespace krm
