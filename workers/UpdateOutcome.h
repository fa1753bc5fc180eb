#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/CommandStatus.h"
#include "workers/CLinkOwner.h"
#include "workers/UpdateState.h"

namespace krm {

// How one update ended, kept by the update thread for its owner to read once the thread has
// ended: the posted status carries no detail.
struct UpdateOutcome {
    // A written component that the device, back in normal mode, does not report.
    struct Mismatch {
        size_t kind = 0;
        std::optional<std::wstring> reads;  // empty when the device does not tell
        std::wstring written;

        bool operator==(const Mismatch&) const = default;
    };

    int status = kStatusOk;
    UpdateState endedIn;   // the step the result was decided in
    uint32_t written = 0;  // entries the device confirmed, from the first
    std::optional<CLinkOwner::Versions> versionsAfter;  // read in normal mode after the writes
    std::optional<Mismatch> mismatch;                   // with kStatusVersionMismatch

    // The update failed for want of access in update mode: it never had a link there, and a probe
    // during it found the device listed but closed to this user. A denial seen while the update
    // went on is the moment before udev applies the rule to a node that has just appeared.
    bool DeniedInUpdateMode(bool denialSeen) const {
        return status == kStatusNoUpdateMode && denialSeen;
    }
};

}  // namespace krm
