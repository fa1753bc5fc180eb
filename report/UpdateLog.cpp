/*
 * Records the steps of one update and its result. The clock starts in the constructor, so the
 * object is made when the update begins; the Enter() forms all end in EnterAt(), and End() marks
 * the step that decided the result.
 */
#include "report/UpdateLog.h"

#include <algorithm>

#include "platform/Clock.h"
#include "report/PhaseText.h"

namespace krm {

UpdateLog::UpdateLog() : startTick_(Clock::TickCount()) {}

bool UpdateLog::Enter(const std::string& phase, const std::string& component) {
    return EnterAt(phase, component, Clock::TickCount());
}

bool UpdateLog::EnterAt(const std::string& phase, const std::string& component, uint32_t tick) {
    if (!update_.steps.empty() && update_.steps.back().phase == phase &&
        update_.steps.back().component == component) {
        return false;
    }
    // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32.
    update_.steps.push_back({phase, component, tick - startTick_, 0});
    return true;
}

bool UpdateLog::Enter(const UpdateState& state, const std::string& component) {
    return Enter(state, component, Clock::TickCount());
}

bool UpdateLog::Enter(const UpdateState& state, const std::string& component, uint32_t tick) {
    // In other phases the component is dropped, so a change of it there opens no new step.
    const bool entry =
        state.phase == UpdatePhase::kWriting || state.phase == UpdatePhase::kFinishing;
    return EnterAt(PhaseKey(state.phase), entry ? component : std::string(), tick);
}

void UpdateLog::End(int status, const std::string& phase, const std::string& component) {
    update_.ended = true;
    update_.status = status;
    if (update_.steps.empty()) {
        return;
    }
    // Searches backwards because a phase may have been entered more than once.
    auto decided = std::find_if(update_.steps.rbegin(), update_.steps.rend(),
                                [&](const SupportReport::Step& step) {
                                    return step.phase == phase && step.component == component;
                                });
    (decided == update_.steps.rend() ? update_.steps.back() : *decided).status = status;
}

}  // namespace krm
