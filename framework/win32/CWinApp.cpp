#include "framework/CWinApp.h"

#include "framework/win32/CIconResource.h"
#include "framework/win32/WindowsApi.h"

namespace krm {
namespace {

// The dialog a message is for, when it is one of the program's: it gets the dialog keys (Tab,
// Enter, Esc, mnemonics) before the message is dispatched.
HWND DialogOf(const MSG& message) {
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return root != nullptr &&
                   GetClassLongPtrW(root, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG)
               ? root
               : nullptr;
}

}  // namespace

int CWinApp::Run() {
    if (InitInstance()) {
        MSG message{};
        BOOL got = FALSE;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            const HWND dialog = DialogOf(message);
            if (dialog != nullptr && IsDialogMessageW(dialog, &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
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
