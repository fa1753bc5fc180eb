#include "firmware/SplitPackage.h"

#include <array>
#include <cstring>
#include <new>

#include "firmware/CFirmFile.h"
#include "firmware/Versions.h"
#include "platform/LittleEndian.h"

namespace krm {
namespace {

using Reason = PackageFault::Reason;
using Slots = std::array<ComponentSlot, kComponentKinds>;

bool TagAt(const uint8_t* p, size_t remaining, size_t offset, ComponentKind kind) {
    return remaining >= offset + 4 && std::memcmp(p + offset, kComponentTag[kind].data(), 4) == 0;
}

// What the bytes at one position say of themselves, by tags and length fields alone.
struct Header {
    std::optional<ComponentKind> kind;
    std::optional<uint64_t> declared;  // none when the header is cut off before its length
};

Header ReadHeader(const uint8_t* p, size_t remaining) {
    if (TagAt(p, remaining, 0, kKindTipa)) {
        return {kKindTipa, remaining};
    }
    if (TagAt(p, remaining, 0, kKindAgpf)) {
        if (remaining < kAgpfHeaderLength) {
            return {kKindAgpf, std::nullopt};
        }
        return {kKindAgpf,
                uint64_t{ReadU32(std::span(p, remaining), kAgpfLengthOffset)} + kAgpfHeaderLength};
    }
    for (ComponentKind kind : {kKindUamc, kKindFwup, kKindFqi}) {
        if (TagAt(p, remaining, kHeaderTagOffset, kind)) {
            if (remaining < kHeaderMinLength) {
                return {kind, std::nullopt};
            }
            return {kind, ReadU32(std::span(p, remaining), kHeaderLengthOffset)};
        }
    }
    return {};
}

// A length no component of the kind can have: shorter than the header that holds it, or longer
// than the kind's size limit (which also keeps it within a slot's 32-bit length).
bool BadLength(ComponentKind kind, uint64_t declared) {
    const uint64_t shortest = kind == kKindTipa   ? kComponentTag[kind].size()
                              : kind == kKindAgpf ? kAgpfHeaderLength
                                                  : kHeaderMinLength;
    return declared < shortest || declared > kComponentSizeLimit[kind];
}

// Why the component at `position` cannot be placed, judging by its header and what was placed
// before it; none when it can be copied and checked.
std::optional<Reason> Misfit(const Header& header, size_t position, size_t remaining,
                             const Slots& placed) {
    if (!header.kind) {
        return position > 0 && remaining < kHeaderMinLength ? Reason::kTrailingBytes
                                                            : Reason::kUnknownTag;
    }
    if (!header.declared) {
        return Reason::kCutShort;
    }
    if (BadLength(*header.kind, *header.declared)) {
        return Reason::kBadLength;
    }
    if (*header.declared > remaining) {
        return Reason::kCutShort;
    }
    if (placed[static_cast<size_t>(*header.kind)].Present()) {
        return Reason::kRepeatedComponent;
    }
    return std::nullopt;
}

// Copies the component `fault` describes into its slot and checks the copy, which gives the slot
// its version text; false, with the reason in `fault`, when it cannot be placed.
bool Place(const uint8_t* buffer, Slots& placed, PackageFault& fault) {
    ComponentSlot& slot = placed[static_cast<size_t>(*fault.kind)];
    const auto length = static_cast<uint32_t>(*fault.declared);
    slot.data.reset(new (std::nothrow) uint8_t[length]);
    if (!slot.Present()) {
        fault.reason = Reason::kOutOfMemory;
        return false;
    }
    std::memcpy(slot.data.get(), buffer + fault.offset, length);
    slot.length = length;
    slot.offset = fault.offset;
    std::array<uint8_t, 8> version;
    fault.check = CFirmFile::Check(slot.data.get(), slot.length, nullptr, &version);
    if (fault.check != CFirmFile::kOk) {
        fault.reason = Reason::kCheckFailed;
        return false;
    }
    slot.versionText = VersionDisplayText(version);
    return true;
}

// Places every component of the package into `placed`; the first fault ends it.
std::optional<PackageFault> PlaceAll(const uint8_t* buffer, size_t length, Slots& placed) {
    PackageFault fault;
    if (length == 0) {
        fault.reason = Reason::kCutShort;
        return fault;
    }
    for (size_t position = 0; position < length; position += *fault.declared) {
        const size_t remaining = length - position;
        const Header header = ReadHeader(buffer + position, remaining);
        fault.offset = position;
        fault.kind = header.kind;
        fault.declared = header.declared;
        fault.available = remaining;
        if (const std::optional<Reason> reason = Misfit(header, position, remaining, placed)) {
            fault.reason = *reason;
            return fault;
        }
        if (!Place(buffer, placed, fault)) {
            return fault;
        }
    }
    return std::nullopt;
}

}  // namespace

bool SplitPackage(const uint8_t* buffer, size_t length,
                  std::span<ComponentSlot, kComponentKinds> slots, PackageFault* fault) {
    Slots placed;
    const std::optional<PackageFault> refused =
        PlaceAll(buffer, buffer == nullptr ? 0 : length, placed);
    if (refused) {
        for (ComponentSlot& slot : slots) {
            slot.Release();
        }
        if (fault != nullptr) {
            *fault = *refused;
        }
        return false;
    }
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (placed[kind].Present()) {
            slots[kind] = std::move(placed[kind]);
        }
    }
    return true;
}

bool SplitPackage(std::span<const uint8_t> package, std::span<ComponentSlot, kComponentKinds> slots,
                  PackageFault* fault) {
    return SplitPackage(package.data(), package.size(), slots, fault);
}

}  // namespace krm
