// win-window-texts TITLE: the shown controls of the top-level window titled TITLE, one
// "id x y width height text" line each (the place on the screen, where a click lands), read the
// way assistive tools read another program's window (WM_GETTEXT). Exit code 1 when no such
// window is shown.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kAnswerMs = 2000;

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring TextOf(HWND control) {
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                            &length) == 0) {
        return std::wstring();
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kAnswerMs, &copied);
    text.resize(copied);
    return text;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    RECT place{};
    if (IsWindowVisible(control) && GetWindowRect(control, &place)) {
        std::printf("%d %ld %ld %ld %ld %s\n", GetDlgCtrlID(control), place.left, place.top,
                    place.right - place.left, place.bottom - place.top,
                    Utf8(TextOf(control)).c_str());
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win-window-texts TITLE\n");
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr || !IsWindowVisible(window)) {
        return 1;
    }
    EnumChildWindows(window, &PrintControl, 0);
    return 0;
}
