/*
 * Maps an update phase to wording for people and, separately, to a key for programs.
 */
#include "report/PhaseText.h"

namespace krm {

std::string PhaseText(UpdatePhase phase, const std::string& tag) {
    // Without a default label, a compiler that checks enum switches can warn when a new phase is
    // not handled here.
    switch (phase) {
        case UpdatePhase::kEnteringUpdateMode:
            return "restarting into update mode";
        case UpdatePhase::kWaitingForDevice:
            return "waiting for the device";
        case UpdatePhase::kWriting:
            return "writing " + tag;
        case UpdatePhase::kFinishing:
            return "finishing " + tag;
        // People see one restart for both phases, while PhaseKey keeps them apart.
        case UpdatePhase::kLeavingUpdateMode:
        case UpdatePhase::kConfirming:
            return "restarting into normal mode";
        case UpdatePhase::kIdle:
            break;
    }
    return "";
}

const char* PhaseKey(UpdatePhase phase) {
    switch (phase) {
        case UpdatePhase::kEnteringUpdateMode:
            return "entering-update-mode";
        case UpdatePhase::kWaitingForDevice:
            return "waiting-for-device";
        case UpdatePhase::kWriting:
            return "writing";
        case UpdatePhase::kFinishing:
            return "finishing";
        case UpdatePhase::kLeavingUpdateMode:
            return "leaving-update-mode";
        case UpdatePhase::kConfirming:
            return "confirming";
        case UpdatePhase::kIdle:
            break;
    }
    // kIdle becomes "start" here, where PhaseText returns an empty string, so programs get a key
    // in every phase.
    return "start";
}

}  // namespace krm
