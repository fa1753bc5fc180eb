#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "resources/ResourceTable.h"

namespace krm {

// Resources embedded in the executable, found by type and identifier as on Windows: the
// firmware package is Find("BIN", 131), a licence text Find(23, 10130).
class Resources {
  public:
    // The bytes of the resource, or an empty span when there is none. The bytes live as long
    // as the program (or the installed table).
    static std::span<const uint8_t> Find(std::string_view type, uint32_t id);
    // A numbered type, spelled "#23" in the table.
    static std::span<const uint8_t> Find(uint16_t numberedType, uint32_t id);

    // Tests: look in `table` (not owned) instead of the embedded resources.
    static void Install(std::span<const ResourceEntry> table);
    // Back to the embedded resources.
    static void InstallEmbedded();
};

}  // namespace krm
