#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workers/TimeLeftEstimate.h"
#include "workers/UpdateJob.h"
#include "workers/UpdateState.h"

namespace krm {

// The line under the progress bar: the step the update is in, how long it has been in it, and
// the time left once the writing rate is known. The time in the step moves every second even
// when nothing else does, so a restart the device takes long over never looks like a hang.
class CStepLine {
  public:
    // A new update of `job`, begun at clock tick `tick`.
    void Begin(const UpdateJob& job, uint32_t tick);
    // The update thread's state, entered at clock tick `tick`.
    void Note(const UpdateState& state, uint32_t tick);
    // The line at clock tick `now`, in the current language.
    std::string Text(uint32_t now) const;

  private:
    int StepTextId() const;
    std::string StepText() const;
    std::string TagOf(uint32_t index) const;

    std::vector<size_t> kinds_;
    std::optional<TimeLeftEstimate> estimate_;
    UpdateState state_;
    uint32_t stepBegan_ = 0;
};

}  // namespace krm
