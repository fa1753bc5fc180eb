#pragma once

#include <string>

#include "framework/win32/CControlFonts.h"
#include "framework/win32/WindowsApi.h"

namespace krm {

// A static text laid out as the Qt face lays it out: Windows breaks lines only at spaces, so a
// Japanese or Chinese text gets its line breaks here, where the line-break rules (CKinsokuRules)
// allow them; and a text that does not show whole in its box gets a smaller font, down to 3/4 of
// the dialog font's size.
class CStaticTextLayout {
  public:
    // The smallest share of its size a text may shrink to before it is cut.
    static constexpr int kSmallestPercent = 75;

    // Whether `control` is a static text this class lays out (not an icon, not a picture).
    static bool IsText(HWND control);
    // Shows `text` in `control`, laid out in the control's font at the dialog font's size or
    // smaller; the fonts come from `fonts`.
    static void Show(HWND control, const std::wstring& text, CControlFonts& fonts);
    // `text` with a line break wherever a line of Japanese or Chinese must end to stay within
    // `width` pixels of `dc`'s font; other text as it is.
    static std::wstring BreakLines(HDC dc, const std::wstring& text, int width);
    // Whether `shown` shows whole in `box`: on one line in a one-line box, otherwise word-wrapped
    // within its height.
    static bool FitsIn(HDC dc, const std::wstring& shown, const RECT& box, bool oneLine);

  private:
    static std::wstring BreakParagraph(HDC dc, const std::wstring& paragraph, int width);
    static int WidthOf(HDC dc, const std::wstring& text, size_t from, size_t to);
};

}  // namespace krm
