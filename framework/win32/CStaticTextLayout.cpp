/*
 * Fits a text into a static control by breaking its lines and shrinking its font. Show tries one
 * font height after another: BreakLines splits the text into paragraphs and BreakParagraph wraps
 * each by measured width, then FitsIn judges the result. Every round starts from the text as
 * given, since breaks made for one size are wrong for the next.
 */
#include "framework/win32/CStaticTextLayout.h"

#include <array>
#include <string_view>
#include <vector>

#include "framework/CKinsokuRules.h"

namespace krm {
namespace {

constexpr std::wstring_view kLineBreak = L"\r\n";

// A view without a copy, valid only while `text` lives unchanged; wchar_t is 16 bits wide on
// Windows.
std::u16string_view Units(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\u3000';
}

// The dialog font of the control's window, with the control's own weight: the full size a text
// starts from each time.
LOGFONTW FullSize(HWND control) {
    LOGFONTW font = CControlFonts::Of(control);
    const HWND dialog = GetParent(control);
    if (dialog != nullptr) {
        // Show leaves its shrunken font on the control. Starting from that height would make the
        // text smaller with each call, so the height comes from the dialog.
        font.lfHeight = CControlFonts::Of(dialog).lfHeight;
    }
    return font;
}

}  // namespace

bool CStaticTextLayout::IsText(HWND control) {
    std::array<wchar_t, 16> name{};
    GetClassNameW(control, name.data(), static_cast<int>(name.size()));
    if (CompareStringOrdinal(name.data(), -1, WC_STATICW, -1, TRUE) != CSTR_EQUAL) {
        return false;
    }
    const LONG type = GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
}

// Measures the characters from `from` up to but not including `to`, as one line.
int CStaticTextLayout::WidthOf(HDC dc, const std::wstring& text, size_t from, size_t to) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data() + from, static_cast<int>(to - from), &size);
    return size.cx;
}

std::wstring CStaticTextLayout::BreakLines(HDC dc, const std::wstring& text, int width) {
    if (!CKinsokuRules::HasCjk(Units(text))) {
        return text;
    }
    std::wstring broken;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        // The carriage return is left out because kLineBreak brings its own; "\n" and "\r\n" both
        // come out as "\r\n".
        const bool returned = end > start && text[end - 1] == L'\r';
        broken += BreakParagraph(dc, text.substr(start, end - start - (returned ? 1 : 0)), width);
        if (end == text.size()) {
            break;
        }
        broken += kLineBreak;
        start = end + 1;
    }
    return broken;
}

// Greedy: each line takes what fits and ends at the last place the rules allow a break; a run
// with no such place ends where it must.
std::wstring CStaticTextLayout::BreakParagraph(HDC dc, const std::wstring& paragraph, int width) {
    const std::vector<bool> starts = CKinsokuRules::LineStarts(Units(paragraph));
    std::wstring broken;
    size_t line = 0;
    while (line < paragraph.size()) {
        // 0 stands for no allowed break yet; it can never pass the `lastStart > line` test below.
        size_t lastStart = 0;
        // Starting one past `line` gives every line at least one character, so the loop moves on
        // even when the width is too small for any.
        size_t end = line + 1;
        for (; end < paragraph.size(); ++end) {
            if (starts[end]) {
                lastStart = end;
            }
            if (WidthOf(dc, paragraph, line, end + 1) > width) {
                break;
            }
        }
        if (end >= paragraph.size()) {
            broken.append(paragraph, line, std::wstring::npos);
            break;
        }
        const size_t next = lastStart > line ? lastStart : end;
        size_t kept = next;
        // Spaces before the break are dropped, so they neither widen the line nor shift centred or
        // right-aligned text.
        while (kept > line && IsSpace(paragraph[kept - 1])) {
            --kept;
        }
        broken.append(paragraph, line, kept - line);
        broken += kLineBreak;
        line = next;
    }
    return broken;
}

bool CStaticTextLayout::FitsIn(HDC dc, const std::wstring& shown, const RECT& box, bool oneLine) {
    const int width = box.right - box.left;
    if (oneLine) {
        return WidthOf(dc, shown, 0, shown.size()) <= width;
    }
    RECT needed{0, 0, width, 0};
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // DT_CALCRECT widens the rectangle when a single word is wider than the box, so the width
    // needs checking as well as the height.
    return needed.bottom <= box.bottom - box.top && needed.right <= width;
}

// WM_SETFONT does not hand over ownership, so `fonts` must keep the font alive while the control
// uses it.
void CStaticTextLayout::Show(HWND control, const std::wstring& text, CControlFonts& fonts) {
    RECT box{};
    GetClientRect(control, &box);
    LOGFONTW font = FullSize(control);
    const HDC dc = GetDC(control);
    TEXTMETRICW metrics{};
    std::wstring shown = text;
    HFONT chosen = nullptr;
    const LONG fullHeight = font.lfHeight;
    bool oneLine = false;
    for (;;) {
        HFONT made = fonts.Derived(font);
        // Without a new font the last one tried stays, with the text broken for it; if the first
        // fails, the control keeps its font and gets the text unbroken.
        if (made == nullptr) {
            break;
        }
        chosen = made;
        const HGDIOBJ previous = SelectObject(dc, made);
        if (font.lfHeight == fullHeight) {
            GetTextMetricsW(dc, &metrics);
            oneLine = box.bottom < 2 * (metrics.tmHeight + metrics.tmExternalLeading) &&
                      text.find(L'\n') == std::wstring::npos;
        }
        shown = oneLine ? text : BreakLines(dc, text, box.right);
        const bool fits = FitsIn(dc, shown, box, oneLine);
        SelectObject(dc, previous);
        // Heights are negative (character heights) or positive (cell heights); either way one
        // step is one pixel towards zero.
        const LONG next = font.lfHeight + (font.lfHeight < 0 ? 1 : -1);
        // From a full height of -16, -12 is exactly 75 percent and is still tried; -11 gives 68
        // and ends the search, leaving the text at -12.
        if (fits || next * 100 / fullHeight < kSmallestPercent) {
            break;
        }
        font.lfHeight = next;
    }
    ReleaseDC(control, dc);
    if (chosen != nullptr) {
        // No redraw is asked for here, as setting the text below repaints the control.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), FALSE);
    }
    SetWindowTextW(control, shown.c_str());
}

}  // namespace krm
