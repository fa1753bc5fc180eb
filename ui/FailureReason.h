#pragma once

#include "workers/UpdateState.h"

namespace krm {

// Texts that say why an update failed, under "Failed to update firmware.".
inline constexpr int kReasonDeviceLost = 4010;
inline constexpr int kReasonNoUpdateMode = 4011;
inline constexpr int kReasonBlockRefused = 4012;
inline constexpr int kReasonNotFinished = 4013;
inline constexpr int kReasonStayedInUpdateMode = 4014;
// With the component (%1), what it reads (%2) and what was written (%3).
inline constexpr int kReasonVersionMismatch = 4015;
inline constexpr int kReasonUnexpectedAnswer = 4016;

// The English identifier of the reason for a failed update's `status`, which the update thread
// decided in `phase`.
int FailureReason(int status, UpdatePhase phase);

}  // namespace krm
