#pragma once

#include <algorithm>
#include <cstdint>

namespace krm {

// The frames of one interrupt endpoint: one report per interval, in the order they come
// (USB 2.0 §5.7.4: an interrupt endpoint gets at most one transaction per service period).
// A zero interval paces nothing.
class CFrameSchedule {
  public:
    // Books the first free frame at or after `nowMs` for one report; returns the frame's start.
    uint64_t Book(uint64_t nowMs, uint32_t intervalMs);

    // The start of the first free frame at or after `nowMs`.
    uint64_t NextFree(uint64_t nowMs) const { return std::max(nowMs, nextFree_); }

    void Reset() { nextFree_ = 0; }

  private:
    uint64_t nextFree_ = 0;
};

}  // namespace krm
