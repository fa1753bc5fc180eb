/*
 * Estimates the remaining writing time from the bytes done and the time spent writing. Note must
 * see the states in tick order, as each call charges the interval since the previous one to the
 * phase that was current then.
 */
#include "workers/TimeLeftEstimate.h"

#include <algorithm>
#include <numeric>

namespace krm {

TimeLeftEstimate::TimeLeftEstimate(std::vector<uint32_t> lengths)
    : lengths_(std::move(lengths)),
      total_(std::accumulate(lengths_.begin(), lengths_.end(), uint64_t{0})) {}

void TimeLeftEstimate::Note(const UpdateState& state, uint32_t tick) {
    if (phase_ == UpdatePhase::kWriting && lastTick_) {
        // Unsigned difference: right across the tick counter's wrap.
        writingMs_ += tick - *lastTick_;
    }
    lastTick_ = tick;
    phase_ = state.phase;
    if (state.phase == UpdatePhase::kWriting || state.phase == UpdatePhase::kFinishing) {
        done_ = BytesBefore(state.index) + state.bytesWritten;
    } else if (state.phase == UpdatePhase::kLeavingUpdateMode) {
        done_ = total_;
    }
}

std::optional<uint32_t> TimeLeftEstimate::SecondsLeft() const {
    if (phase_ != UpdatePhase::kWriting || writingMs_ < kMinWritingMs || done_ < kMinBytes) {
        return std::nullopt;
    }
    // With 100000 bytes in total and 40000 done in 5000 ms, 60000 * 5000 / 40000 leaves 7500 ms,
    // shown as 8 seconds. The kMinBytes check above keeps the divisor from being zero.
    const uint64_t leftMs = (total_ - std::min(done_, total_)) * writingMs_ / done_;
    return static_cast<uint32_t>((leftMs + 999) / 1000);
}

uint64_t TimeLeftEstimate::BytesBefore(uint32_t index) const {
    const size_t count = std::min<size_t>(index, lengths_.size());
    return std::accumulate(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(count),
                           uint64_t{0});
}

}  // namespace krm
