/*
 * Offers each message to the dialog it belongs to before the normal dispatch.
 */
#include "framework/win32/DialogMessages.h"

namespace krm {
namespace {

HWND DialogOf(const MSG& message) {
    // Messages usually go to a control, so the dialog is sought at the top of its parent chain.
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return root != nullptr &&
                   GetClassLongPtrW(root, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG)
               ? root
               : nullptr;
}

}  // namespace

void DispatchWithDialogKeys(MSG& message) {
    const HWND dialog = DialogOf(message);
    // IsDialogMessageW has already dispatched what it accepts; going on would handle the message
    // twice.
    if (dialog != nullptr && IsDialogMessageW(dialog, &message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace krm
