#pragma once

#include <cstdint>
#include <optional>

namespace krm {

// Turns the wrapping 32-bit millisecond tick into a 64-bit time that never wraps, counted from
// the first tick seen. Ticks must come at least every 24 days; an older tick than the last one
// does not move the time back.
class CTickExtender {
  public:
    uint64_t Extend(uint32_t tick);

  private:
    std::optional<uint32_t> last_;
    uint64_t elapsed_ = 0;
};

}  // namespace krm
