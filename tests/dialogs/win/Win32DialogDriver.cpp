/*
 * Drives this process's own Win32 dialogs from a test script. Tasks reach the thread that
 * constructed the driver through a message-only window, which runs them in TaskProc as its
 * messages arrive; PumpOnce keeps that thread's queue moving. Keys, clicks, menu choices and close
 * requests are posted, so whichever message loop is running handles them after the Deliver call
 * has returned. Queries look up the target window afresh on each call among the calling thread's
 * own windows, so they have to run on the thread that owns the dialogs.
 */
#include "tests/dialogs/win/Win32DialogDriver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "framework/win32/DialogMessages.h"
#include "platform/win/WideText.h"

namespace krm::test {
namespace {

constexpr wchar_t kTaskClass[] = L"KrmDialogDriverTasks";
constexpr UINT kCallTask = WM_APP + 1;
constexpr UINT kPostedTask = WM_APP + 2;
constexpr UINT kKeyReleased = WM_APP + 3;
// In milliseconds; spent in full on each PictureOf call that finds its window.
constexpr DWORD kWindowManagerMapsMs = 300;

// The extra element is room for the terminator that GetWindowTextW writes. The reported length may
// exceed the real one, so the string is cut to the count actually copied, and a window without
// text gives an empty string.
std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(window, text.data(), length + 1), 0)));
    return WideText::ToUtf8(text);
}

// Class names compare without regard to case. If GetClassNameW fails the zeroed buffer reads as an
// empty name, which does not match.
bool IsStatic(HWND control) {
    std::array<wchar_t, 32> name{};
    GetClassNameW(control, name.data(), static_cast<int>(name.size()));
    return CompareStringOrdinal(name.data(), -1, L"Static", -1, TRUE) == CSTR_EQUAL;
}

struct TitleSearch {
    std::wstring title;
    HWND found = nullptr;
};

// Returning TRUE continues the enumeration and FALSE ends it, so the first visible match is kept.
// The comparison is made in UTF-16 after a round trip through UTF-8, and the whole title has to
// match.
BOOL CALLBACK MatchTitle(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<TitleSearch*>(search);
    if (!IsWindowVisible(window) || WideText::FromUtf8(TextOf(window)) != wanted->title) {
        return TRUE;
    }
    wanted->found = window;
    return FALSE;
}

// The first shown and enabled window of the thread, top of the order first: the one a modal run
// left enabled.
BOOL CALLBACK FirstEnabled(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Adds to the vector passed in and never stops early. IsWindowVisible also looks at the parents,
// so a label on a hidden panel is left out.
BOOL CALLBACK CollectStaticText(HWND control, LPARAM texts) {
    if (IsStatic(control) && IsWindowVisible(control)) {
        std::string text = TextOf(control);
        if (!text.empty()) {
            reinterpret_cast<std::vector<std::string>*>(texts)->push_back(std::move(text));
        }
    }
    return TRUE;
}

struct TextSearch {
    std::string text;
    HWND found = nullptr;
};

// Runs a nested enumeration over the children of each visible top-level window. A match is the
// whole text of one static control: "Save" does not find a label reading "Save changes?".
BOOL CALLBACK MatchShownText(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<TextSearch*>(search);
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    std::vector<std::string> texts;
    EnumChildWindows(window, &CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    for (const std::string& text : texts) {
        if (text == wanted->text) {
            wanted->found = window;
            return FALSE;
        }
    }
    return TRUE;
}

UINT VirtualKey(DialogDriver::Key key) {
    switch (key) {
        case DialogDriver::Key::kEnter:
            return VK_RETURN;
        case DialogDriver::Key::kEscape:
            return VK_ESCAPE;
        case DialogDriver::Key::kTab:
            return VK_TAB;
    }
    return 0;
}

}  // namespace

std::unique_ptr<DialogDriver> DialogDriver::Create() {
    return std::make_unique<Win32DialogDriver>();
}

// Registering the class again for a second driver fails harmlessly, since the class is already
// there for CreateWindowExW. The window belongs to the constructing thread, so tasks run there
// whichever thread hands them over, and DestroyWindow has to be called on that same thread.
Win32DialogDriver::Win32DialogDriver() {
    WNDCLASSW type{};
    type.lpfnWndProc = &TaskProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kTaskClass;
    RegisterClassW(&type);
    tasks_ = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
}

Win32DialogDriver::~Win32DialogDriver() {
    DestroyWindow(tasks_);
}

LRESULT CALLBACK Win32DialogDriver::TaskProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    switch (message) {
        // The function still belongs to the caller, who is blocked in Call; it is run but not
        // freed.
        case kCallTask:
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        case kPostedTask: {
            // Ownership arrives with the message, so the pointer is wrapped before the task runs
            // and is freed once it has.
            const std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*task)();
            return 0;
        }
        case kKeyReleased:
            SetKeyDown(static_cast<UINT>(wParam), false);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The task is moved to the heap because it outlives this call. TaskProc frees it after running it;
// if the message could not be queued, nobody else will, so it is deleted here.
void Win32DialogDriver::Post(std::function<void()> task) {
    auto* posted = new std::function<void()>(std::move(task));
    if (!PostMessageW(tasks_, kPostedTask, 0, reinterpret_cast<LPARAM>(posted))) {
        delete posted;
    }
}

// SendMessageW returns only after TaskProc has run the task, which is why a pointer to the
// caller's own object is enough. From another thread this waits until the window's thread next
// handles sent messages.
void Win32DialogDriver::Call(const std::function<void()>& task) {
    SendMessageW(tasks_, kCallTask, 0, reinterpret_cast<LPARAM>(&task));
}

// Blocks without a timeout until something arrives, then empties the queue. Tasks from Call are
// sent messages and run inside PeekMessageW itself, so the loop body may not run at all for them.
void Win32DialogDriver::PumpOnce() {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchWithDialogKeys(message);
    }
}

// The keyboard state is one table per thread, read and written whole, so it is fetched first to
// keep the other keys as they are. The high bit, 0x80, marks a key as down.
void Win32DialogDriver::SetKeyDown(UINT key, bool down) {
    std::array<BYTE, 256> keys{};
    GetKeyboardState(keys.data());
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys.data());
}

// Down, handled, released: the release is queued behind the key's own message.
void Win32DialogDriver::DeliverKey(Key key) {
    // Without a focused window in this thread the key is dropped and the key state stays
    // untouched.
    const HWND focus = GetFocus();
    if (focus == nullptr) {
        return;
    }
    const UINT virtualKey = VirtualKey(key);
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The state is set before the WM_KEYDOWN is posted, and kKeyReleased goes through tasks_
    // between the two key messages. Both windows share one thread queue, which keeps posting
    // order, so the key reads as down during WM_KEYDOWN and as up by WM_KEYUP.
    SetKeyDown(virtualKey, true);
    PostMessageW(focus, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(tasks_, kKeyReleased, virtualKey, 0);
    // The low word is the repeat count and the scan code starts at bit 16; the top two bits say
    // the key was down and is now being released. Scan code 0x1C gives 0x001C0001 for the press
    // and 0xC01C0001 here.
    PostMessageW(focus, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
}

// A modal run disables its owner, so the active window counts only while it is visible and
// enabled. Otherwise the thread's top-level windows are searched; the result is null when none
// qualifies.
HWND Win32DialogDriver::Active() {
    const HWND active = GetActiveWindow();
    if (active != nullptr && IsWindowVisible(active) && IsWindowEnabled(active)) {
        return active;
    }
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FirstEnabled, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND Win32DialogDriver::ShownWindowTitled(const std::string& title) {
    TitleSearch search{WideText::FromUtf8(title)};
    EnumThreadWindows(GetCurrentThreadId(), &MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Win32DialogDriver::CanClick(int id) {
    const HWND window = Active();
    const HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
    return control != nullptr && IsWindowEnabled(control) && IsWindowVisible(control);
}

// BM_CLICK is posted rather than sent, so a handler that opens a modal dialog does not hold up the
// caller. CanClick is the check that the control exists, is enabled and is visible.
void Win32DialogDriver::DeliverClick(int id) {
    if (const HWND window = Active()) {
        PostMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
    }
}

// The same command the title bar's close button gives, so the window can still refuse or ask
// first.
void Win32DialogDriver::DeliverClose() {
    if (const HWND window = Active()) {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// As when the menu opens: the window fills it on WM_INITMENU; the item is there and not greyed.
bool Win32DialogDriver::CanChooseMenuItem(const std::string& text) {
    const HWND window = Active();
    const HMENU menu = window != nullptr ? GetSystemMenu(window, FALSE) : nullptr;
    if (menu == nullptr) {
        return false;
    }
    // Sent, not posted: the window has to finish updating its items before the loop reads them.
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const std::wstring wanted = WideText::FromUtf8(text);
    for (int index = 0; index < GetMenuItemCount(menu); ++index) {
        std::array<wchar_t, 256> item{};
        GetMenuStringW(menu, static_cast<UINT>(index), item.data(), static_cast<int>(item.size()),
                       MF_BYPOSITION);
        // The raw item text is compared, including any ampersand or tab-separated shortcut. The
        // first item with that text decides the answer.
        if (wanted != item.data()) {
            continue;
        }
        return (GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION) & MF_GRAYED) == 0;
    }
    return false;
}

// The menu's choice: the item's command, as the system sends it.
void Win32DialogDriver::DeliverMenuItem(const std::string& text) {
    // Neither sends WM_INITMENU nor looks at greying; CanChooseMenuItem does both. Nothing is
    // posted when no item has the text.
    const HWND window = Active();
    const HMENU menu = window != nullptr ? GetSystemMenu(window, FALSE) : nullptr;
    const std::wstring wanted = WideText::FromUtf8(text);
    for (int index = 0; menu != nullptr && index < GetMenuItemCount(menu); ++index) {
        std::array<wchar_t, 256> item{};
        GetMenuStringW(menu, static_cast<UINT>(index), item.data(), static_cast<int>(item.size()),
                       MF_BYPOSITION);
        if (wanted == item.data()) {
            PostMessageW(window, WM_SYSCOMMAND, GetMenuItemID(menu, index), 0);
            return;
        }
    }
}

std::string Win32DialogDriver::TitleOfActive() {
    const HWND window = Active();
    return window != nullptr ? TextOf(window) : std::string();
}

std::vector<std::string> Win32DialogDriver::TextsOfActive() {
    std::vector<std::string> texts;
    if (const HWND window = Active()) {
        EnumChildWindows(window, &CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    }
    return texts;
}

// An empty title means the active window. A named window only has to be visible, so controls of an
// owner disabled behind a modal dialog can be read too. When the window or control is not found,
// the state is returned as constructed.
DialogDriver::ControlState Win32DialogDriver::ControlOf(const std::string& title, int id) {
    ControlState state;
    const HWND window = title.empty() ? Active() : ShownWindowTitled(title);
    const HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
    if (control == nullptr) {
        return state;
    }
    state.exists = true;
    state.text = TextOf(control);
    state.enabled = IsWindowEnabled(control) != FALSE;
    state.visible = IsWindowVisible(control) != FALSE;
    return state;
}

}  // namespace krm::test

namespace krm::test {

// Disabled windows count as well, so this can find one that Active passes over.
HWND Win32DialogDriver::WindowShowing(const std::string& text) {
    TextSearch search{text};
    EnumThreadWindows(GetCurrentThreadId(), &MatchShownText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Win32DialogDriver::Shows(const std::string& text) {
    return WindowShowing(text) != nullptr;
}

// True means the request was queued, not that the window has closed.
bool Win32DialogDriver::DeliverCloseToWindowShowing(const std::string& text) {
    const HWND window = WindowShowing(text);
    return window != nullptr && PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
}

}  // namespace krm::test

namespace krm::test {

// What the screen shows of the window, frame included, as a 24-bit BMP file.
bool Win32DialogDriver::PictureOf(const std::string& showing, const std::string& path) {
    const HWND window = showing.empty() ? Active() : WindowShowing(showing);
    RECT place{};
    if (window == nullptr || !GetWindowRect(window, &place)) {
        return false;
    }
    // Under wine the window manager maps a window a moment after it is shown, and nothing on
    // this side tells when the X server draws it: a picture taken at once may show what lay
    // beneath. A picture is a tool's, never a test's result, so it waits a fixed moment.
    Sleep(kWindowManagerMapsMs);
    // Every control painted before the screen is read, and on the screen: wine copies a window's
    // painting to the display when the thread waits for messages, so a wait that ends at once
    // hands it over.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    // A positive height makes the rows run bottom-up, the usual order in a BMP file, so the bits
    // can be written out unchanged.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
    // 304.
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    header.biSizeImage = stride * static_cast<DWORD>(height);
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // A 24-bit uncompressed bitmap has no colour table, so the header alone can stand in for a
    // BITMAPINFO. GDI owns the memory behind bits, which is gone after DeleteObject.
    const HBITMAP picture = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                             DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, picture);
    const bool copied =
        BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY) != FALSE;
    // GDI may batch drawing calls; the copy has to be complete before the pixels are read directly
    // through bits.
    GdiFlush();
    bool saved = false;
    if (copied && bits != nullptr) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        file.bfOffBits = sizeof(file) + sizeof(header);
        file.bfSize = file.bfOffBits + header.biSizeImage;
        const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"),
                                                        &std::fclose);
        saved = out != nullptr && std::fwrite(&file, sizeof(file), 1, out.get()) == 1 &&
                std::fwrite(&header, sizeof(header), 1, out.get()) == 1 &&
                std::fwrite(bits, header.biSizeImage, 1, out.get()) == 1;
    }
    // The bitmap has to be deselected before it can be deleted, and the file has been written from
    // its memory by now.
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

}  // namespace krm::test
