#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "firmware/ComponentKind.h"
#include "firmware/ComponentSlot.h"
#include "firmware/PackageFault.h"

namespace krm {

// Cuts a firmware package into its components, all or nothing. A package is accepted only when
// its bytes are consumed, to the last one, by recognised, whole components that each pass
// CFirmFile::Check, with no kind repeated; then each component's copy goes into the slot of its
// kind with its version text (display rule of VersionDisplayText), and the result is true. The
// caller releases and clears all five slots before calling.
//
// Anything else refuses the whole package: false, every slot released (their version texts are
// left alone), and the first bytes that could not be placed go to `fault` when it is given:
//   - cut short: the package ends where a component must start, inside a header, or before the
//     component length its header declares (a "TIPA" takes the rest, so it is never cut short);
//   - unknown tag / trailing bytes: no recognised tag; after the first component, fewer than the
//     100 bytes of a header are trailing bytes;
//   - bad length: a declared length below the header it is part of, or above its kind's size
//     limit (a "TIPA" above its limit, too);
//   - repeated component: a second one of a kind already placed (with five kinds and "TIPA"
//     taking the rest, this is also what bounds a package to five components);
//   - check failed: CFirmFile::Check gives -5 or -7;
//   - out of memory: a component's copy cannot be allocated.
//
// The package is untrusted and only read; nothing outside it is read. The check (Parse without
// a copy) runs over the slot's own copy, which holds the same bytes and is restored just the same.
bool SplitPackage(const uint8_t* buffer, size_t length,
                  std::span<ComponentSlot, kComponentKinds> slots, PackageFault* fault = nullptr);
bool SplitPackage(std::span<const uint8_t> package, std::span<ComponentSlot, kComponentKinds> slots,
                  PackageFault* fault = nullptr);

}  // namespace krm
