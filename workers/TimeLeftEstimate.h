#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "workers/UpdateState.h"

namespace krm {

// The time the rest of the job's bytes will take to write, at the rate written so far. Only
// time spent writing counts: the device's own waits (restarts, finishing) say nothing of the
// transfer rate and are not in the estimate.
class TimeLeftEstimate {
  public:
    // Enough writing seen to trust the rate.
    static constexpr uint32_t kMinWritingMs = 3000;
    static constexpr uint32_t kMinBytes = 8 * 4096;

    // The length of each entry of the job, in order.
    explicit TimeLeftEstimate(std::vector<uint32_t> lengths);

    // The state seen at clock tick `tick`.
    void Note(const UpdateState& state, uint32_t tick);

    // Whole seconds, rounded up, while writing and once enough is known.
    std::optional<uint32_t> SecondsLeft() const;

  private:
    uint64_t BytesBefore(uint32_t index) const;

    std::vector<uint32_t> lengths_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    uint64_t writingMs_ = 0;
    std::optional<uint32_t> lastTick_;
    UpdatePhase phase_ = UpdatePhase::kIdle;
};

}  // namespace krm
