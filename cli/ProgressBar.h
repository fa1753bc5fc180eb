#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ProgressLine.h"
#include "workers/TimeLeftEstimate.h"
#include "workers/UpdateState.h"

namespace krm {

// The update's progress for people. On a terminal one line redrawn in place: bar, percentage,
// phase, bytes of the component, time left. Elsewhere a plain line whenever the phase or the
// tens of the percentage change.
class ProgressBar {
  public:
    // One entry of the job: its tag as shown, and its length.
    struct Component {
        std::string tag;
        uint32_t length = 0;
    };
    using WidthSource = std::function<size_t()>;

    ProgressBar(std::ostream& out, bool terminal, std::vector<Component> components,
                WidthSource width);

    // The overall percentage and the update thread's state, seen at clock tick `tick`.
    void Show(int percent, const UpdateState& state, uint32_t tick);
    // Clears the line on a terminal.
    void Close();

  private:
    ProgressLine LineOf(int percent, const UpdateState& state) const;
    void Draw(const std::string& line);
    void Log(int percent, const std::string& phase);

    std::ostream& out_;
    bool terminal_;
    std::vector<Component> components_;
    WidthSource width_;
    TimeLeftEstimate estimate_;
    std::string drawn_;
    bool anyDrawn_ = false;
    int loggedTens_ = -1;
    std::string loggedPhase_;
};

}  // namespace krm
