#include "platform/CTimerResolution.h"

namespace krm {

// Linux timers already wake within microseconds: nothing to raise.
CTimerResolution::CTimerResolution() : fine_(true) {}

CTimerResolution::~CTimerResolution() = default;

}  // namespace krm
