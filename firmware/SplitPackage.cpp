#include "firmware/SplitPackage.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>

#include "firmware/CFirmFile.h"
#include "firmware/Versions.h"

namespace krm {
namespace {

constexpr int kMaxComponents = 5;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool TagAt(const uint8_t* p, size_t remaining, size_t offset, ComponentKind kind) {
    return remaining >= offset + 4 && std::memcmp(p + offset, kComponentTag[kind].data(), 4) == 0;
}

struct Component {
    int32_t kind = -1;
    size_t length = 0;  // 0: no usable component here, the split ends
};

// Step 2: the kind and length of the component at `p`, by tags alone.
Component Recognise(const uint8_t* p, size_t remaining) {
    if (TagAt(p, remaining, 0, kKindTipa)) {
        return {kKindTipa, remaining};
    }
    if (TagAt(p, remaining, 0, kKindAgpf)) {
        if (remaining < kAgpfHeaderLength) {
            return {};
        }
        return {kKindAgpf, static_cast<size_t>(Le32(p + kAgpfLengthOffset)) + kAgpfHeaderLength};
    }
    for (ComponentKind kind : {kKindUamc, kKindFwup, kKindFqi}) {
        if (TagAt(p, remaining, kHeaderTagOffset, kind)) {
            if (remaining < kHeaderMinLength) {
                return {};
            }
            const size_t length = Le32(p + kHeaderLengthOffset);
            // A length that does not cover its own length field cannot be honoured.
            return {kind, length < kHeaderMinLength ? 0 : length};
        }
    }
    return {};
}

}  // namespace

bool SplitPackage(const uint8_t* buffer, size_t length,
                  std::span<ComponentSlot, kComponentKinds> slots) {
    size_t position = 0;
    size_t remaining = buffer == nullptr ? 0 : length;
    for (int taken = 0; taken < kMaxComponents && remaining > 0; ++taken) {
        const Component component = Recognise(buffer + position, remaining);
        // Zero, past the end, or beyond what a slot's 32-bit length can hold: the split ends.
        if (component.length == 0 || component.length > remaining ||
            component.length > std::numeric_limits<uint32_t>::max()) {
            break;
        }
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[component.length]);
        if (!copy) {
            return false;
        }
        std::memcpy(copy.get(), buffer + position, component.length);
        ComponentSlot& slot = slots[static_cast<size_t>(component.kind)];
        slot.data = std::move(copy);
        slot.length = static_cast<uint32_t>(component.length);
        slot.offset = position;
        // Step 4's Parse, over the slot's copy and without a reader's copy of its own: the same
        // result and version, one full copy of the component fewer.
        std::array<uint8_t, 8> version;
        if (CFirmFile::Check(slot.data.get(), slot.length, nullptr, &version) == CFirmFile::kOk) {
            slot.versionText = VersionDisplayText(version);
        }
        position += component.length;
        remaining -= component.length;
    }
    for (const ComponentSlot& slot : slots) {
        if (slot.Present()) {
            return true;
        }
    }
    return false;
}

bool SplitPackage(std::span<const uint8_t> package,
                  std::span<ComponentSlot, kComponentKinds> slots) {
    return SplitPackage(package.data(), package.size(), slots);
}

}  // namespace krm
