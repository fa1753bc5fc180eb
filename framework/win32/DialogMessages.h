#pragma once

#include "framework/win32/WindowsApi.h"

namespace krm {

// Handles one message taken from the queue as the program's loop does: a message for one of the
// program's dialogs gets the dialog keys (Tab, Enter, Esc, mnemonics) before it is dispatched.
void DispatchWithDialogKeys(MSG& message);

}  // namespace krm
