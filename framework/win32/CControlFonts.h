#pragma once

#include <map>
#include <string>
#include <tuple>

#include "framework/win32/WindowsApi.h"

namespace krm {

// The fonts a dialog's controls are given beside the dialog font, each made once and deleted
// with the dialog, after the controls that show it are gone.
class CControlFonts {
  public:
    CControlFonts() = default;
    ~CControlFonts();
    CControlFonts(const CControlFonts&) = delete;
    CControlFonts& operator=(const CControlFonts&) = delete;

    // The font `control` shows, its weight always named; the system's dialog font when it was
    // given none.
    static LOGFONTW Of(HWND control);
    // `base` with another weight or height; null when the system cannot make it.
    HFONT Derived(const LOGFONTW& base);

  private:
    using Key = std::tuple<LONG, LONG, BYTE, std::wstring>;
    std::map<Key, HFONT> fonts_;
};

}  // namespace krm
