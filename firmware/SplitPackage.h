#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "firmware/ComponentKind.h"
#include "firmware/ComponentSlot.h"

namespace krm {

// Cuts a firmware package into its components: each recognised component is copied
// into the slot of its kind and checked with CFirmFile::Parse; a component that passes gets its
// slot's version text (display rule of VersionDisplayText). Returns true when at least one slot is
// present afterwards. The caller releases and clears all five slots before calling.
//
// The package is untrusted. Declared lengths that cannot be honoured end the split, and the
// components taken before stay in their slots:
//   - a component length of 0, or one larger than the bytes that remain in the package;
//   - a kind 1 to 3 length shorter than the 100-byte header that holds the length field itself;
//   - an "AGPF" header or a kind 1 to 3 header cut off by the end of the package.
// A component whose declared length is sound but too short for what Parse reads (544 bytes for
// the integrity check, a "TIPA" version record past its end) is still taken: Parse refuses it
// (-5) without reading past its end, so its slot keeps the copy but gets no version text.
//
// The package buffer is only read: the check of Parse (CFirmFile::Check, Parse without a copy)
// runs over the slot's own copy, which holds the same bytes and is restored just the same.
bool SplitPackage(const uint8_t* buffer, size_t length,
                  std::span<ComponentSlot, kComponentKinds> slots);
bool SplitPackage(std::span<const uint8_t> package,
                  std::span<ComponentSlot, kComponentKinds> slots);

}  // namespace krm
