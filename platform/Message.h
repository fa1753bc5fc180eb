#pragma once

#include <cstdint>

namespace krm {

// A posted message, as thread queues and windows carry it.
struct Message {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Message numbers shared with the window layer.
inline constexpr uint32_t kQuitMessage = 0x0012;
inline constexpr uint32_t kUserMessage = 0x0400;
inline constexpr uint32_t kAppMessage = 0x8000;

}  // namespace krm
