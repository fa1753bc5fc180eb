#pragma once

#include <cstdint>

namespace krm {

// The step of the update sequence the update thread is in.
enum class UpdatePhase : uint8_t {
    kIdle,
    kEnteringUpdateMode,  // command 1 into update mode, until the device is back with a link
    kWaitingForDevice,    // the ramp and the check that the link is still there
    kWriting,             // blocks of the entry at `index`
    kFinishing,           // every block accepted; the device confirms the entry
    kLeavingUpdateMode,   // command 1 back into normal mode
    kConfirming,          // until the device is back in normal mode, then its versions read
};

// What the update thread is doing, handed out by value.
struct UpdateState {
    UpdatePhase phase = UpdatePhase::kIdle;
    uint32_t index = 0;         // entry of the job, while writing or finishing
    uint32_t bytesWritten = 0;  // of that entry, as accepted by the device

    bool operator==(const UpdateState&) const = default;
};

}  // namespace krm
