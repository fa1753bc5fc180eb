#include "framework/CInstanceKnock.h"

#include "framework/win32/CDialogFace.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// A message-only window of a class named after the marker is the door: a second copy finds it by
// that name and posts the knock, after letting it take the foreground.
constexpr UINT kKnockMessage = WM_APP;

LRESULT CALLBACK DoorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kKnockMessage) {
        const auto* onKnock = reinterpret_cast<const std::function<void()>*>(
            GetWindowLongPtrW(window, GWLP_USERDATA));
        if (onKnock != nullptr && *onKnock) {
            (*onKnock)();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

struct CInstanceKnock::Server {
    Server() = default;
    ~Server() {
        if (door != nullptr) {
            DestroyWindow(door);
        }
        if (!className.empty()) {
            UnregisterClassW(className.c_str(), GetModuleHandleW(nullptr));
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::wstring className;
    HWND door = nullptr;
};

CInstanceKnock::CInstanceKnock(std::function<void()> onKnock) : onKnock_(std::move(onKnock)) {}

CInstanceKnock::~CInstanceKnock() = default;

bool CInstanceKnock::Listen(const std::string& markerName) {
    auto server = std::make_unique<Server>();
    const std::wstring name = WideText::FromUtf8(ServerName(markerName));
    WNDCLASSEXW door{};
    door.cbSize = sizeof(door);
    door.lpfnWndProc = &DoorProc;
    door.hInstance = GetModuleHandleW(nullptr);
    door.lpszClassName = name.c_str();
    if (RegisterClassExW(&door) == 0) {
        return false;
    }
    server->className = name;
    server->door = CreateWindowExW(0, name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (server->door == nullptr) {
        return false;
    }
    SetWindowLongPtrW(server->door, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&onKnock_));
    server_ = std::move(server);
    return true;
}

bool CInstanceKnock::Knock(const std::string& markerName) {
    const std::wstring name = WideText::FromUtf8(ServerName(markerName));
    const HWND door = FindWindowExW(HWND_MESSAGE, nullptr, name.c_str(), nullptr);
    if (door == nullptr) {
        return false;
    }
    DWORD holder = 0;
    GetWindowThreadProcessId(door, &holder);
    AllowSetForegroundWindow(holder);
    return PostMessageW(door, kKnockMessage, 0, 0) != FALSE;
}

// A modal window or the progress window stands over the main window: the last one the user was in
// is the one activated.
void CInstanceKnock::BringToFront(CDialog* mainWindow) {
    const HWND main = CDialogFace::Hwnd(mainWindow);
    if (main == nullptr) {
        return;
    }
    ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(GetLastActivePopup(main));
}

std::string CInstanceKnock::ServerName(const std::string& markerName) {
    return markerName + ".knock";
}

}  // namespace krm
