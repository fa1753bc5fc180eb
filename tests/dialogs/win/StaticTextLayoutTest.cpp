// The Win32 face's static texts: Japanese and Chinese lines end only where the line-break rules
// allow, every line fits its box, and a text too wide for its box gets a smaller font, down to
// 3/4 of the dialog font's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CKinsokuRules.h"
#include "framework/win32/CControlFonts.h"
#include "framework/win32/CStaticTextLayout.h"
#include "framework/win32/WindowsApi.h"

namespace krm::test {
namespace {

// A negative lfHeight asks for a character height, here 12 pixels, instead of a cell height. A
// smaller font therefore has the greater number: -9 is greater than -12, which the comparisons
// below depend on.
constexpr int kFontHeight = -12;

// Gives each test a hidden popup in the role of the dialog and static controls inside it, all
// starting with the same font. Show may then change a control's text and font, and the helpers
// read both back from the window, so the tests judge what the control really holds.
class StaticTextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LOGFONTW description{};
        description.lfHeight = kFontHeight;
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(description.lfFaceName, L"Tahoma", LF_FACESIZE);
        dialogFont_ = fonts_.Derived(description);
        dialog_ = CreateWindowExW(0, WC_STATICW, L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        // Windows does not pass a font on to child windows, so Control sends the same message to
        // each control it makes.
        SendMessageW(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_), FALSE);
    }
    // Destroying the popup destroys its child controls too, while fonts_ still exists.
    void TearDown() override { DestroyWindow(dialog_); }

    HWND Control(int width, int height) {
        const HWND control =
            CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                            width, height, dialog_, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_), FALSE);
        return control;
    }

    // The extra unit is for the terminating null that GetWindowTextW writes. Its return value
    // leaves the null out, so the resize cuts it off again.
    static std::wstring Shown(HWND control) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<size_t>(
            GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // Splits at CR LF pairs: "A\r\nB" gives "A" and "B", with start moving from 0 to 3. A text
    // without a break gives one line, and so does an empty one.
    static std::vector<std::wstring> Lines(const std::wstring& text) {
        std::vector<std::wstring> lines;
        size_t start = 0;
        for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        lines.push_back(text.substr(start));
        return lines;
    }

    static LONG FontHeight(HWND control) { return CControlFonts::Of(control).lfHeight; }

    // Measures with the font the control has now, which Show may have made smaller. A new device
    // context starts with the system font, so the control's font has to be selected first, and the
    // old one is put back before the release.
    static int Width(HWND control, const std::wstring& line) {
        const HDC dc = GetDC(control);
        const HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
        return size.cx;
    }

    CControlFonts fonts_;

  private:
    HFONT dialogFont_ = nullptr;
    HWND dialog_ = nullptr;
};

struct WrapCase {
    const char* name;
    std::wstring text;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class StaticTextWrapTest : public StaticTextLayoutTest,
                           public ::testing::WithParamInterface<WrapCase> {};

// Walks through the source text with at while going over the shown lines, so that each line's
// start can be looked up in the rules.
TEST_P(StaticTextWrapTest, LinesEndOnlyWhereTheRulesAllowAndFitTheBox) {
    const std::wstring& text = GetParam().text;
    const HWND control = Control(150, 200);
    CStaticTextLayout::Show(control, text, fonts_);
    const std::vector<std::wstring> lines = Lines(Shown(control));
    ASSERT_GT(lines.size(), 1u) << "the text needs more than one line in this box";
    // On Windows wchar_t is a UTF-16 unit, so the copy keeps every offset and starts can be
    // indexed with at.
    const std::u16string units(text.begin(), text.end());
    const std::vector<bool> starts = CKinsokuRules::LineStarts(units);
    size_t at = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        // The layout may drop the space at a break. If a Chinese line ends after 关闭使用, at is 4, on
        // the space, and has to move to 5, where KRM begins.
        while (at < text.size() && text[at] == L' ') {
            ++at;
        }
        // Stops the test on a mismatch, since the offsets of the later lines would mean nothing.
        ASSERT_EQ(text.compare(at, lines[line].size(), lines[line]), 0) << "line " << line;
        if (line > 0) {
            EXPECT_TRUE(starts[at]) << "a line starts where it must not, at " << at;
        }
        EXPECT_LE(Width(control, lines[line]), 150) << "line " << line;
        at += lines[line].size();
    }
    // Shows that nothing was lost at the end of the text, which the line by line comparison alone
    // would not notice.
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(FontHeight(control), kFontHeight) << "a text that fits keeps its size";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StaticTextWrapTest,
    ::testing::Values(WrapCase{"Japanese",
                               L"KRM-"
                               L"2468を使用している全てのアプリケーションを終了してから、「開始」ボ"
                               L"タンを押してください。"},
                      WrapCase{"Chinese", L"关闭使用 KRM-2468 的所有应用程序后，按“开始”按钮。"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The same box as in the wrap cases, but the text must come back without any inserted CR LF.
TEST_F(StaticTextLayoutTest, EnglishIsLeftForWindowsToBreak) {
    const HWND control = Control(150, 200);
    const std::wstring text = L"After closing all applications using KRM-2468, press Start.";
    CStaticTextLayout::Show(control, text, fonts_);
    EXPECT_EQ(Shown(control), text);
}

TEST_F(StaticTextLayoutTest, ATextTooWideForItsBoxShrinksToFitButNoFurtherThanThreeQuarters) {
    const std::wstring label = L"更新後のバージョン";
    const HWND wide = Control(400, 16);
    CStaticTextLayout::Show(wide, label, fonts_);
    EXPECT_EQ(FontHeight(wide), kFontHeight);
    // The other two boxes are sized from this measured width, so the test does not depend on the
    // exact widths of the installed font.
    const int fullWidth = Width(wide, label);

    // Nine tenths of the width lies above the three-quarter limit, so a smaller font can still fit
    // the label on its one line.
    const HWND narrow = Control(fullWidth * 9 / 10, 16);
    CStaticTextLayout::Show(narrow, label, fonts_);
    EXPECT_GT(FontHeight(narrow), kFontHeight) << "no smaller font";
    EXPECT_LE(Width(narrow, label), fullWidth * 9 / 10);
    EXPECT_EQ(Shown(narrow), label);

    // A third of the width is out of reach even at three quarters of the size: a label 120 wide
    // would still need about 90 where 40 is given. The font must stop at the limit, which for 75
    // percent is -12 * 75 / 100 = -9.
    const HWND tiny = Control(fullWidth / 3, 16);
    CStaticTextLayout::Show(tiny, label, fonts_);
    EXPECT_EQ(FontHeight(tiny), kFontHeight * CStaticTextLayout::kSmallestPercent / 100);
}

}  // namespace
}  // namespace krm::test
