/*
 * Ties one Enter and its matching Leave to an object's lifetime.
 */
#include "framework/CWaitCursor.h"

#include "framework/win32/CWaitCursorState.h"

namespace krm {

CWaitCursor::CWaitCursor() {
    CWaitCursorState::Enter();
}

CWaitCursor::~CWaitCursor() {
    CWaitCursorState::Leave();
}

}  // namespace krm
