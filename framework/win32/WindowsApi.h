#pragma once

// windows.h defines IDOK, IDCANCEL, SC_CLOSE, WM_APP and the MB_ types as macros, with the values
// the framework's constants of the same names have: the constants are declared first, so that
// the face may use both. The header order below is the one the system headers need.
// clang-format off
#include "framework/WindowsConstants.h"
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

// The dialog layer's operations of these names are not the system's A/W pairs.
#undef GetDlgItemText
#undef GetWindowText
#undef SetDlgItemText
#undef SetWindowText
