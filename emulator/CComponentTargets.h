#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace krm {

// How the device names its component kinds: by target code in a transfer start, by selector in
// a version read.
class CComponentTargets {
  public:
    static std::optional<size_t> KindOfTarget(uint8_t targetCode);
    static std::optional<size_t> KindOfSelector(uint8_t selector);
    static uint8_t TargetOfKind(size_t kind);
    static uint8_t SelectorOfKind(size_t kind);
};

}  // namespace krm
