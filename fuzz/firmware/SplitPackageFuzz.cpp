// SplitPackage on any bytes: true exactly when a slot is present, and every slot a copy of bytes
// that lie inside the package.
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "firmware/SplitPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> buffer(data, data + size);
    std::array<krm::ComponentSlot, krm::kComponentKinds> slots;
    const bool split = krm::SplitPackage(buffer.data(), buffer.size(), slots);
    bool present = false;
    for (const krm::ComponentSlot& slot : slots) {
        if (!slot.Present()) {
            continue;
        }
        present = true;
        if (slot.length == 0 || slot.length > size) {
            std::abort();
        }
        // Each slot holds a run of the package's bytes (memmem is linear time).
        if (memmem(data, size, slot.data.get(), slot.length) == nullptr ||
            slot.versionText.size() > 4) {
            std::abort();
        }
    }
    if (split != present) {
        std::abort();
    }
    return 0;
}
