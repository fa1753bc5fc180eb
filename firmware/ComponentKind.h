#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace krm {

// Component kinds of a firmware package. The kind is also the index of the
// ComponentSlot that receives the component and the type CFirmFile reports for it.
enum ComponentKind : int32_t {
    kKindTipa = 0,  // "TIPA" at offset 0, takes the rest of the package
    kKindUamc = 1,  // "UAMC" at offset 64
    kKindFwup = 2,  // "FWUP" at offset 64
    kKindFqi = 3,   // "FQI " at offset 64
    kKindAgpf = 4,  // "AGPF" at offset 0
};

inline constexpr size_t kComponentKinds = 5;

// Size limit of each kind in bytes, indexed by kind.
inline constexpr std::array<uint32_t, kComponentKinds> kComponentSizeLimit = {
    0x80000, 0x500000, 0x80000, 0x300000, 0x80000};

// The 4 raw tag bytes of each kind, indexed by kind.
inline constexpr std::array<std::array<uint8_t, 4>, kComponentKinds> kComponentTag = {{
    {'T', 'I', 'P', 'A'},
    {'U', 'A', 'M', 'C'},
    {'F', 'W', 'U', 'P'},
    {'F', 'Q', 'I', ' '},
    {'A', 'G', 'P', 'F'},
}};

// Layout of kinds 1 to 3.
inline constexpr size_t kHeaderTagOffset = 64;
inline constexpr size_t kHeaderVersionOffset = 68;
inline constexpr size_t kHeaderLengthOffset = 96;
inline constexpr size_t kHeaderMinLength = 100;  // up to and including the length field
inline constexpr size_t kMaskKindOffset = 256;
inline constexpr size_t kMaskOffset = 260;
inline constexpr size_t kPayloadOffset = 512;
inline constexpr size_t kCheckedMinLength = 544;  // header, payload start and the 32-byte trailer
inline constexpr uint32_t kMaskKindRequired = 2;

// Layout of kind 4.
inline constexpr size_t kAgpfVersionOffset = 4;
inline constexpr size_t kAgpfFormatOffset = 7;
inline constexpr size_t kAgpfLengthOffset = 8;
inline constexpr size_t kAgpfHeaderLength = 12;
inline constexpr uint8_t kAgpfFormatRequired = 2;

}  // namespace krm
