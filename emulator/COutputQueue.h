#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "emulator/ModelOutput.h"

namespace krm {

// What the device will send or do, in order of the time it is due; equal times keep the order
// they were queued in.
class COutputQueue {
  public:
    void Push(uint64_t dueMs, ModelOutput output);

    // The first entry if it is due at `nowMs`.
    std::optional<ModelOutput> PopDue(uint64_t nowMs);

    std::optional<uint64_t> NextDue() const;

    // Whether the first entry is an input report rather than a bus action.
    bool NextIsReport() const;

    // Due time of the last queued input report, or 0.
    uint64_t LastReportDue() const;

    // Reports still queued are lost when the device leaves the bus; bus actions stay.
    void DropReports();
    void Clear() { entries_.clear(); }

  private:
    std::deque<std::pair<uint64_t, ModelOutput>> entries_;
};

}  // namespace krm
