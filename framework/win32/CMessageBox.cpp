#include "framework/CMessageBox.h"

#include "framework/WindowsConstants.h"
#include "framework/win32/CDialogFace.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// The button texts, empty for the system's own; the box's one OK button may answer as IDOK or as
// IDCANCEL, so an OK-only box gets the OK text on either.
std::wstring okText;
std::wstring cancelText;
bool okOnly = false;
HHOOK hook = nullptr;

// The first window activated after the hook is set is the box itself; the hook goes with it.
LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(hook, code, wParam, lParam);
    if (code == HCBT_ACTIVATE && hook != nullptr) {
        UnhookWindowsHookEx(hook);
        hook = nullptr;
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, okText.c_str());
        SetDlgItemTextW(box, IDCANCEL, okOnly ? okText.c_str() : cancelText.c_str());
    }
    return next;
}

}  // namespace

int CMessageBox::Show(CDialog* owner, const std::string& text, const std::string& caption,
                      uint32_t type) {
    okOnly = (type & 0x0F) == MB_OK;
    if (!okText.empty()) {
        hook = SetWindowsHookExW(WH_CBT, &RenameButtons, nullptr, GetCurrentThreadId());
    }
    const int result = MessageBoxW(CDialogFace::Hwnd(owner), WideText::FromUtf8(text).c_str(),
                                   WideText::FromUtf8(caption).c_str(), type);
    if (hook != nullptr) {
        UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    return result == IDOK ? IDOK : IDCANCEL;
}

void CMessageBox::SetButtonTexts(const std::string& ok, const std::string& cancel) {
    okText = WideText::FromUtf8(ok);
    cancelText = WideText::FromUtf8(cancel);
}

}  // namespace krm
