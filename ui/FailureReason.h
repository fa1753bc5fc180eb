#pragma once

#include "ui/TextIds.h"
#include "workers/UpdateState.h"

namespace krm {

// Texts that say why an update failed, under "Failed to update firmware.".
inline constexpr int kReasonDeviceLost = TextIds::kReasonDeviceLost;
inline constexpr int kReasonNoUpdateMode = TextIds::kReasonNoUpdateMode;
inline constexpr int kReasonBlockRefused = TextIds::kReasonBlockRefused;
inline constexpr int kReasonNotFinished = TextIds::kReasonNotFinished;
inline constexpr int kReasonStayedInUpdateMode = TextIds::kReasonStayedInUpdateMode;
// With the component (%1), what it reads (%2) and what was written (%3).
inline constexpr int kReasonVersionMismatch = TextIds::kReasonVersionMismatch;
inline constexpr int kReasonUnexpectedAnswer = TextIds::kReasonUnexpectedAnswer;

// The English identifier of the reason for a failed update's `status`, which the update thread
// decided in `phase`.
int FailureReason(int status, UpdatePhase phase);

}  // namespace krm
