#pragma once

#include "framework/CDialog.h"
#include "framework/win32/WindowsApi.h"

namespace krm {

// Where the Win32 face meets a dialog: the dialog procedure that turns the dialog manager's
// messages into the dialog's handlers, and the window handle for the face's other parts.
class CDialogFace {
  public:
    // Null without a window.
    static HWND Hwnd(const CDialog* dialog);
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static INT_PTR InitDialog(CDialog& dialog, HWND hwnd);
    static INT_PTR Dispatch(CDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Command(CDialog& dialog, WPARAM wParam);
    static INT_PTR SysCommand(CDialog& dialog, WPARAM wParam);
    static INT_PTR ControlColor(CDialog& dialog, HDC dc, HWND control);
    static void DropFiles(CDialog& dialog, HDROP drop);
    static void FillSystemMenu(CDialog& dialog);
    static void Destroyed(CDialog& dialog);
};

}  // namespace krm
