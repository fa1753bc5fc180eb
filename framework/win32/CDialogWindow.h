#pragma once

#include <map>
#include <string>

#include "framework/CDialog.h"
#include "framework/win32/CControlFonts.h"
#include "framework/win32/WindowsApi.h"

namespace krm {

// The Win32 face's part of a dialog: the dialog window the dialog manager made from the
// program's DIALOGEX resource, and the fonts its controls were given.
struct CDialog::Window {
    // Clones without an identifier of their own answer to one from here up.
    static constexpr int kFirstCloneId = 0x8000;

    HWND hwnd = nullptr;  // null once the window is destroyed, whoever destroyed it
    bool modal = false;
    CControlFonts fonts;
    int nextCloneId = kFirstCloneId;
    int systemMenuItems = -1;  // the system's own items in the window's system menu
    // The static texts as written, before CStaticTextLayout broke their lines.
    std::map<int, std::wstring> writtenTexts;
};

}  // namespace krm
