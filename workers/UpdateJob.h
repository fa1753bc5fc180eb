#pragma once

#include <array>
#include <cstdint>

#include "device/ProgressCallback.h"
#include "firmware/ComponentKind.h"
#include "firmware/ComponentSlot.h"
#include "platform/WindowRegistry.h"

namespace krm {

// One component to write.
struct UpdateEntry {
    const uint8_t* data = nullptr;  // not owned: the owner keeps it alive during the update
    uint32_t length = 0;
    ProgressCallback progress = nullptr;
    uintptr_t context = 0;
};

// What the owner hands to the update thread: the components in slot order, and where the result
// goes.
struct UpdateJob {
    std::array<UpdateEntry, kComponentKinds> entries{};
    uint32_t count = 0;
    WindowHandle targetWindow = 0;
    uint32_t resultMessage = 0;

    // Every present slot, in slot order, each reporting to `progress` with `context`.
    static UpdateJob OfSlots(const std::array<ComponentSlot, kComponentKinds>& slots,
                             ProgressCallback progress = nullptr, uintptr_t context = 0) {
        UpdateJob job;
        for (const ComponentSlot& slot : slots) {
            if (slot.Present()) {
                job.entries[job.count++] =
                    UpdateEntry{slot.data.get(), slot.length, progress, context};
            }
        }
        return job;
    }
};

}  // namespace krm
