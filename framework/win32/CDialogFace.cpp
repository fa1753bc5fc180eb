#include "framework/win32/CDialogFace.h"

#include <array>
#include <string>
#include <vector>

#include "framework/WindowsConstants.h"
#include "framework/win32/CDialogWindow.h"
#include "framework/win32/CIconResource.h"
#include "framework/win32/CWaitCursorState.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

CDialog* DialogOf(HWND hwnd) {
    return reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

void SetAppIcons(HWND hwnd) {
    const int group = CIconResource::AppGroup();
    if (group == 0) {
        return;
    }
    const int big = GetSystemMetrics(SM_CXICON);
    const int small = GetSystemMetrics(SM_CXSMICON);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(CIconResource::Load(group, big)));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(CIconResource::Load(group, small)));
}

// Messages of the range windows post to each other; the dialog manager's own DM_ messages sit at
// its start and are left to it unless the dialog asked for them.
bool IsPostedRange(UINT message) {
    return message >= WM_USER && message < 0xC000;
}

// Radio buttons take the keyboard focus with Tab, as the dialogs' other controls do.
void LetTabReachRadios(HWND hwnd) {
    for (HWND control = GetWindow(hwnd, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        if ((style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            SetWindowLongW(control, GWL_STYLE, style | WS_TABSTOP);
        }
    }
}

// A drop-down list tells the user's choice with CBN_SELCHANGE, the value a button's BN_PAINT has.
bool IsComboBox(HWND control) {
    std::array<wchar_t, 16> name{};
    return control != nullptr &&
           GetClassNameW(control, name.data(), static_cast<int>(name.size())) > 0 &&
           CompareStringOrdinal(name.data(), -1, WC_COMBOBOXW, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HWND CDialogFace::Hwnd(const CDialog* dialog) {
    return dialog != nullptr && dialog->HasWindow() ? dialog->window_->hwnd : nullptr;
}

INT_PTR CALLBACK CDialogFace::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return InitDialog(*dialog, hwnd);
    }
    CDialog* dialog = DialogOf(hwnd);
    if (dialog == nullptr || dialog->window_ == nullptr) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        dialog->window_->hwnd = nullptr;
        return FALSE;
    }
    return Dispatch(*dialog, message, wParam, lParam);
}

// The window registers before OnInitDialog, which may already hand its handle to a worker.
INT_PTR CDialogFace::InitDialog(CDialog& dialog, HWND hwnd) {
    dialog.window_->hwnd = hwnd;
    dialog.handle_ = WindowRegistry::Register([hwnd](const Message& message) {
        PostMessageW(hwnd, message.id, message.wParam, static_cast<LPARAM>(message.lParam));
    });
    SetAppIcons(hwnd);
    LetTabReachRadios(hwnd);
    const bool result = dialog.OnInitDialog();
    if (!dialog.HasWindow()) {
        return FALSE;
    }
    FillSystemMenu(dialog);
    // A dialog that put the focus somewhere keeps it there.
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd, focus)) {
        return FALSE;
    }
    return result ? TRUE : FALSE;
}

INT_PTR CDialogFace::Dispatch(CDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return Command(dialog, wParam);
        case WM_SYSCOMMAND:
            return SysCommand(dialog, wParam);
        case WM_INITMENU:
            FillSystemMenu(dialog);
            return FALSE;
        case WM_HELP:
            if (dialog.systemMenu_.Contains(IDM_ABOUTBOX)) {
                dialog.OnSysCommand(IDM_ABOUTBOX);
            }
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return ControlColor(dialog, reinterpret_cast<HDC>(wParam),
                                reinterpret_cast<HWND>(lParam));
        case WM_TIMER:
            dialog.OnTimer(static_cast<uint32_t>(wParam));
            return TRUE;
        case WM_DROPFILES:
            DropFiles(dialog, reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_ACTIVATE:
            dialog.OnActivate(LOWORD(wParam) != WA_INACTIVE);
            return FALSE;
        case WM_SETCURSOR:
            if (!CWaitCursorState::Active()) {
                return FALSE;
            }
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            SetWindowLongPtrW(dialog.window_->hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_DESTROY:
            Destroyed(dialog);
            return FALSE;
        default:
            break;
    }
    if (IsPostedRange(message) && dialog.messages_.contains(message)) {
        dialog.HandleMessage(Message{message, wParam, static_cast<intptr_t>(lParam)});
        return TRUE;
    }
    return FALSE;
}

// Enter reaches the dialog as a click of the focused button or of the default one; either way it
// is the dialog's OK command, which does nothing while the OK button is disabled. Esc reaches it
// as a click of IDCANCEL.
INT_PTR CDialogFace::Command(CDialog& dialog, WPARAM wParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && IsComboBox(GetDlgItem(dialog.window_->hwnd, id))) {
        dialog.HandleCommand(id);
        return TRUE;
    }
    if (HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
    }
    const bool enter = GetKeyState(VK_RETURN) < 0;
    if (enter || id == IDOK) {
        dialog.HandleEnter();
    } else {
        dialog.HandleCommand(id);
    }
    return TRUE;
}

// The close box and Alt+F4 close only a window with a system menu; the program's own items go
// to OnSysCommand; the rest (move, minimise) is the system's.
INT_PTR CDialogFace::SysCommand(CDialog& dialog, WPARAM wParam) {
    const auto command = static_cast<uint32_t>(wParam & 0xFFF0);
    const HWND hwnd = dialog.window_->hwnd;
    if (command == SC_CLOSE) {
        if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU) != 0) {
            dialog.OnSysCommand(SC_CLOSE);
        }
    } else if (dialog.systemMenu_.Contains(command)) {
        dialog.OnSysCommand(command);
    } else {
        return FALSE;
    }
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    return TRUE;
}

INT_PTR CDialogFace::ControlColor(CDialog& dialog, HDC dc, HWND control) {
    const std::optional<Color> color = dialog.OnCtlColor(GetDlgCtrlID(control));
    if (!color) {
        return FALSE;
    }
    SetTextColor(dc, RGB(color->red, color->green, color->blue));
    SetBkColor(dc, GetSysColor(COLOR_3DFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
}

void CDialogFace::DropFiles(CDialog& dialog, HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, index, path.data(), length + 1);
        path.resize(length);
        if (!path.empty()) {
            paths.push_back(WideText::ToUtf8(path));
        }
    }
    DragFinish(drop);
    if (!paths.empty()) {
        dialog.OnDropFiles(paths);
    }
}

// The program's items follow the system's own, as they stand when the menu opens: an item greyed
// since the last time shows greyed.
void CDialogFace::FillSystemMenu(CDialog& dialog) {
    const HWND hwnd = dialog.window_->hwnd;
    if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU) == 0) {
        return;
    }
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) {
        return;
    }
    int& ownItems = dialog.window_->systemMenuItems;
    if (ownItems < 0) {
        ownItems = GetMenuItemCount(menu);
    }
    while (GetMenuItemCount(menu) > ownItems) {
        DeleteMenu(menu, static_cast<UINT>(ownItems), MF_BYPOSITION);
    }
    const std::vector<CSystemMenu::Item> items = dialog.systemMenu_.VisibleItems();
    if (!items.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    for (const CSystemMenu::Item& item : items) {
        if (item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = item.enabled ? MF_ENABLED : MF_GRAYED;
        AppendMenuW(menu, MF_STRING | state, item.id, WideText::FromUtf8(item.text).c_str());
    }
}

// Once the window is going, no post reaches it; a modal dialog's window goes when its run ends,
// and its OnDestroy runs while its controls are still there.
void CDialogFace::Destroyed(CDialog& dialog) {
    WindowRegistry::Unregister(dialog.handle_);
    dialog.handle_ = 0;
    if (dialog.window_->modal) {
        dialog.OnDestroy();
    }
}

}  // namespace krm
