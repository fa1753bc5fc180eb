#include "platform/WindowRegistry.h"

#include <memory>

namespace krm {
namespace {

struct Windows {
    std::mutex mutex;
    std::map<WindowHandle, std::function<void(const Message&)>> byHandle;
    WindowHandle next = 1;
};

Windows& TheWindows() {
    static Windows* windows = new Windows;  // posts may come from threads that outlive statics
    return *windows;
}

}  // namespace

WindowHandle WindowRegistry::Register(std::function<void(const Message&)> deliver) {
    Windows& windows = TheWindows();
    std::lock_guard<std::mutex> guard(windows.mutex);
    const WindowHandle handle = windows.next++;
    windows.byHandle[handle] = std::move(deliver);
    return handle;
}

void WindowRegistry::Unregister(WindowHandle window) {
    Windows& windows = TheWindows();
    std::lock_guard<std::mutex> guard(windows.mutex);
    windows.byHandle.erase(window);
}

bool WindowRegistry::Post(WindowHandle window, const Message& message) {
    Windows& windows = TheWindows();
    // Delivered under the lock, so that Unregister returning means no delivery is under way.
    std::lock_guard<std::mutex> guard(windows.mutex);
    const auto found = windows.byHandle.find(window);
    if (found == windows.byHandle.end()) {
        return false;
    }
    found->second(message);
    return true;
}

}  // namespace krm
