#include "ui/FailureReason.h"

#include "device/CommandStatus.h"

namespace krm {
namespace {

bool Transferring(UpdatePhase phase) {
    return phase == UpdatePhase::kWriting || phase == UpdatePhase::kFinishing;
}

// Statuses by which the transfer says that the device turned a request of it down.
bool RefusedByDevice(int status) {
    return status == kStatusStepNotAcknowledged || status == kStatusDeviceRefused ||
           status == kStatusComponentRejected || status == kStatusIntegrityFailed ||
           status == kStatusBadParameter;
}

}  // namespace

int FailureReason(int status, UpdatePhase phase) {
    switch (status) {
        case kStatusNoLink:
        case kStatusLinkStopped:
        case kStatusTimeout:
            return kReasonDeviceLost;
        case kStatusNoUpdateMode:
            return kReasonNoUpdateMode;
        case kStatusFinishNotConfirmed:
            return kReasonNotFinished;
        case kStatusStayedInUpdateMode:
            return kReasonStayedInUpdateMode;
        case kStatusVersionMismatch:
            return kReasonVersionMismatch;
        default:
            break;
    }
    // Outside the transfer (command 1 refused, say) these codes name no block.
    return Transferring(phase) && RefusedByDevice(status) ? kReasonBlockRefused
                                                          : kReasonUnexpectedAnswer;
}

}  // namespace krm
