#include "framework/win32/CWaitCursorState.h"

#include "framework/win32/WindowsApi.h"

namespace krm {
namespace {

// Wait cursors live on the user-interface thread only.
int shown = 0;

}  // namespace

void CWaitCursorState::Enter() {
    ++shown;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void CWaitCursorState::Leave() {
    if (shown > 0 && --shown == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

bool CWaitCursorState::Active() {
    return shown > 0;
}

}  // namespace krm
