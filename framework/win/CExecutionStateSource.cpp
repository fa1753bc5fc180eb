#include "framework/win/CExecutionStateSource.h"

#include <windows.h>

namespace krm {

CSleepInhibitor::Source& CSleepInhibitor::SystemSource() {
    static CExecutionStateSource executionState;
    return executionState;
}

// The state belongs to the calling thread: Acquire and Release both run on the window's thread.
// Setting it never waits, so the answer is given at once.
void CExecutionStateSource::Inhibit(const std::string&, const std::string&, const std::string&,
                                    Granted granted) {
    granted(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0 ? 0 : -1);
}

void CExecutionStateSource::Release(int) {
    SetThreadExecutionState(ES_CONTINUOUS);
}

}  // namespace krm
