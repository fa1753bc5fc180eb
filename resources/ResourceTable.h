#pragma once

#include <cstdint>
#include <span>

namespace krm {

// One resource embedded in the executable.
struct ResourceEntry {
    // A type name such as "BIN", or "#" and the number for a numbered type ("#23" for type 23).
    const char* type;
    uint32_t id;
    const uint8_t* begin;
    const uint8_t* end;
};

// Every resource embedded in the executable, defined by krm_resources (ResourceTable.cpp). The
// lookup in platform/Resources calls it, so a program that links the lookup always links the
// table and the bytes it points to: the static linker cannot drop them.
std::span<const ResourceEntry> EmbeddedResources();

}  // namespace krm
