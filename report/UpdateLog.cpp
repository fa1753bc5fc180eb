#include "report/UpdateLog.h"

#include <algorithm>

#include "report/PhaseText.h"
#include "platform/Clock.h"

namespace krm {

UpdateLog::UpdateLog() : startTick_(Clock::TickCount()) {}

bool UpdateLog::Enter(const std::string& phase, const std::string& component) {
    if (!update_.steps.empty() && update_.steps.back().phase == phase &&
        update_.steps.back().component == component) {
        return false;
    }
    update_.steps.push_back({phase, component, Clock::TickCount() - startTick_, 0});
    return true;
}

bool UpdateLog::Enter(const UpdateState& state, const std::string& component) {
    const bool entry =
        state.phase == UpdatePhase::kWriting || state.phase == UpdatePhase::kFinishing;
    return Enter(PhaseKey(state.phase), entry ? component : std::string());
}

void UpdateLog::End(int status, const std::string& phase, const std::string& component) {
    update_.ended = true;
    update_.status = status;
    if (update_.steps.empty()) {
        return;
    }
    auto decided = std::find_if(update_.steps.rbegin(), update_.steps.rend(),
                                [&](const SupportReport::Step& step) {
                                    return step.phase == phase && step.component == component;
                                });
    (decided == update_.steps.rend() ? update_.steps.back() : *decided).status = status;
}

}  // namespace krm
