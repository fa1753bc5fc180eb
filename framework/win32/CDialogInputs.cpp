// The Win32 face of the dialog's input controls: check boxes (BS_AUTOCHECKBOX), edit boxes (EDIT)
// and drop-down lists (COMBOBOX, CBS_DROPDOWNLIST).
#include <algorithm>
#include <array>

#include "framework/CDialog.h"
#include "framework/win32/CDialogFace.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// A null control or a failed class lookup counts as no match. The comparison ignores case, as
// window class names do.
bool IsOfClass(HWND control, const wchar_t* name) {
    std::array<wchar_t, 64> found{};
    return control != nullptr &&
           GetClassNameW(control, found.data(), static_cast<int>(found.size())) > 0 &&
           CompareStringOrdinal(found.data(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// The dialog's control `id` when it is of window class `name`; null otherwise.
HWND ControlOf(const CDialog& dialog, int id, const wchar_t* name) {
    // GetDlgItem finds a control by number alone, so the class is checked before any caller sends
    // a message that only that class understands. Callers take null as nothing to do.
    const HWND hwnd = CDialogFace::Hwnd(&dialog);
    const HWND control = hwnd != nullptr ? GetDlgItem(hwnd, id) : nullptr;
    return IsOfClass(control, name) ? control : nullptr;
}

// Push buttons and group boxes share the check box's window class, so the style has to tell them
// apart. The button type is a number in the low style bits, not a set of flags, hence the mask and
// the comparison of the whole value.
bool IsCheckBox(HWND control) {
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_CHECKBOX;
}

}  // namespace

void CDialog::CheckDlgButton(int id, bool checked) {
    const HWND box = ControlOf(*this, id, WC_BUTTONW);
    if (box != nullptr && IsCheckBox(box)) {
        SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void CDialog::LimitDlgItemText(int id, int characters) {
    if (const HWND edit = ControlOf(*this, id, WC_EDITW)) {
        // An edit control takes a limit of 0 as its own large maximum, so 0 and negative counts
        // become 1.
        SendMessageW(edit, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(characters, 1)), 0);
    }
}

bool CDialog::IsDlgItemModified(int id) const {
    const HWND edit = ControlOf(*this, id, WC_EDITW);
    return edit != nullptr && SendMessageW(edit, EM_GETMODIFY, 0, 0) != 0;
}

void CDialog::SetDlgItemModified(int id, bool modified) {
    if (const HWND edit = ControlOf(*this, id, WC_EDITW)) {
        SendMessageW(edit, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
    }
}

void CDialog::AddComboItem(int id, const std::string& text) {
    if (const HWND list = ControlOf(*this, id, WC_COMBOBOXW)) {
        const std::wstring wide = WideText::FromUtf8(text);
        // SendMessageW returns only after the list has handled the text, so the local string lives
        // long enough.
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

// An index outside the list leaves nothing chosen (CB_SETCURSEL with -1).
void CDialog::SetComboSelection(int id, int index) {
    if (const HWND list = ControlOf(*this, id, WC_COMBOBOXW)) {
        const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        // With three items, 0 to 2 pass and 3 becomes -1; in an empty list every index does.
        const int chosen = index >= 0 && index < count ? index : -1;
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    }
}

// CB_GETCURSEL answers -1 when nothing is chosen, so callers cannot tell that from a missing list.
int CDialog::GetComboSelection(int id) const {
    const HWND list = ControlOf(*this, id, WC_COMBOBOXW);
    return list != nullptr ? static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)) : -1;
}

}  // namespace krm
