#include "cli/TerminalWidth.h"

#include <io.h>
#include <windows.h>

namespace krm {

// The console window's visible columns, not its buffer's (which is often far wider).
size_t TerminalWidth(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (handle == -1 || !GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &console) ||
        console.srWindow.Right < console.srWindow.Left) {
        return kDefaultTerminalWidth;
    }
    return static_cast<size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

}  // namespace krm
