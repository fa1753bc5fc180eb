#pragma once

#include <array>
#include <cstdint>
#include <string>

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
    // What the device must report for this component once it is back in normal mode.
    size_t kind = 0;
    std::wstring versionText;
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
        for (size_t kind = 0; kind < kComponentKinds; ++kind) {
            const ComponentSlot& slot = slots[kind];
            if (slot.Present()) {
                job.entries[job.count++] = UpdateEntry{
                    slot.data.get(), slot.length, progress, context, kind, slot.versionText};
            }
        }
        return job;
    }
};

}  // namespace krm
