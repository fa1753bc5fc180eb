// SplitPackage on any bytes, all or nothing: accepted, the slots' lengths add up to the input's,
// each slot is the run of input bytes at its offset and passes its check; refused, no slot is
// present and the fault lies inside the input.
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "firmware/CFirmFile.h"
#include "firmware/SplitPackage.h"

namespace {

using Slots = std::array<krm::ComponentSlot, krm::kComponentKinds>;

bool AcceptedWhole(const Slots& slots, const uint8_t* data, size_t size) {
    size_t consumed = 0;
    for (const krm::ComponentSlot& slot : slots) {
        if (!slot.Present()) {
            continue;
        }
        if (slot.length == 0 || slot.offset > size || slot.length > size - slot.offset ||
            std::memcmp(slot.data.get(), data + slot.offset, slot.length) != 0 ||
            slot.versionText.size() > 4) {
            return false;
        }
        // The check unmasks in place and restores; a copy keeps the slot as the split left it.
        std::vector<uint8_t> copy(slot.data.get(), slot.data.get() + slot.length);
        if (krm::CFirmFile::Check(copy.data(), copy.size()) != krm::CFirmFile::kOk) {
            return false;
        }
        consumed += slot.length;
    }
    return consumed == size;
}

bool RefusedWhole(const Slots& slots, const krm::PackageFault& fault, size_t size) {
    for (const krm::ComponentSlot& slot : slots) {
        if (slot.Present() || slot.length != 0) {
            return false;
        }
    }
    return fault.offset <= size && fault.available == size - fault.offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> buffer(data, data + size);
    Slots slots;
    krm::PackageFault fault;
    const bool split = krm::SplitPackage(buffer.data(), buffer.size(), slots, &fault);
    if (split ? !AcceptedWhole(slots, data, size) : !RefusedWhole(slots, fault, size)) {
        std::abort();
    }
    return 0;
}
