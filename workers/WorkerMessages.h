#pragma once

#include <cstdint>
#include <optional>

#include "platform/Message.h"
#include "workers/DeviceMode.h"
#include "workers/UpdateState.h"

namespace krm {

// The one catalogue of what the workers post to their owner's window: a record per message, each
// with its number, its encoding into a message and the decoding back, which refuses any message
// whose fields do not fit (wrong number, values out of range, bits where none belong).

// A notification of the device, or the link-lost notice of the channel; from the receive thread.
struct LinkNotice {
    static constexpr uint32_t kId = kAppMessage + 1;
    int kind = 0;
    int value = 0;

    Message Encode() const;
    static std::optional<LinkNotice> Decode(const Message& message);
};

// The progress of the component being written, from the update thread. Not kAppMessage + 2: the
// window posts the bar's position to the progress window under that number.
struct ProgressReport {
    static constexpr uint32_t kId = kAppMessage + 6;
    uint32_t index = 0;          // of the entry, from 0
    uint32_t count = 0;          // entries in the job
    int value = 0;               // the transfer's own progress in that entry, 0 to 100
    uint32_t acceptedBytes = 0;  // of that entry

    Message Encode() const;
    static std::optional<ProgressReport> Decode(const Message& message);
};

// The update thread's result, its last act.
struct ResultReport {
    static constexpr uint32_t kId = kAppMessage + 3;
    int status = 0;

    Message Encode() const;
    static std::optional<ResultReport> Decode(const Message& message);
};

// A change of the device's mode, from the watcher.
struct ModeReport {
    static constexpr uint32_t kId = kAppMessage + 4;
    DeviceMode mode = kModeUnknown;

    Message Encode() const;
    static std::optional<ModeReport> Decode(const Message& message);
};

// A change of the update thread's state, with the clock tick it began at.
struct StepReport {
    static constexpr uint32_t kId = kAppMessage + 5;
    UpdateState state;
    uint32_t tick = 0;

    Message Encode() const;
    static std::optional<StepReport> Decode(const Message& message);
};

}  // namespace krm
