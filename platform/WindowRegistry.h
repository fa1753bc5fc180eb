#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/Message.h"

namespace krm {

// Handle of a window that workers post messages to; 0 is no window.
using WindowHandle = uint32_t;

// Windows by handle, so that a worker can post to one that may already be gone: a post to a
// handle that is no longer registered fails and does nothing.
class WindowRegistry {
  public:
    // `deliver` runs on the posting thread and must only queue the message for the window's
    // own thread (the window layer turns it into an event).
    static WindowHandle Register(std::function<void(const Message&)> deliver);
    static void Unregister(WindowHandle window);

    static bool Post(WindowHandle window, const Message& message);
};

}  // namespace krm
