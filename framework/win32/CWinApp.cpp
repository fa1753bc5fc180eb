/*
 * Runs the program's message loop between InitInstance and ExitInstance. ExitInstance is called
 * even when InitInstance refuses to start.
 */
#include "framework/CWinApp.h"

#include "framework/win32/CIconResource.h"
#include "framework/win32/DialogMessages.h"
#include "framework/win32/WindowsApi.h"

namespace krm {

int CWinApp::Run() {
    if (InitInstance()) {
        MSG message{};
        BOOL got = FALSE;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            DispatchWithDialogKeys(message);
        }
        // GetMessageW gives 0 for the quit message and -1 for an error; only the quit message
        // carries an exit code.
        if (got == 0) {
            quitCode_ = static_cast<int>(message.wParam);
        }
    }
    return ExitInstance();
}

// Called on the user-interface thread, whose queue the quit request joins.
void CWinApp::PostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

void CWinApp::SetAppIcon(int group) {
    CIconResource::SetAppGroup(group);
}

}  // namespace krm
