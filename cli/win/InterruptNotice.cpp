#include "cli/InterruptNotice.h"

#include <io.h>
#include <windows.h>

#include <atomic>

namespace krm {
namespace {

// Read by the console's handler thread.
std::atomic<int> warningFd{-1};
std::atomic<bool> warned{false};

// The first Ctrl+C is handled here; the second falls through to the default handler, which ends
// the program as usual.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT || warned.exchange(true)) {
        return FALSE;
    }
    const int fd = warningFd.load();
    if (fd >= 0) {
        _write(fd, InterruptNotice::kWarning, sizeof InterruptNotice::kWarning - 1);
    }
    return TRUE;
}

}  // namespace

InterruptNotice::InterruptNotice(int fd) {
    warningFd.store(fd);
    warned.store(false);
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

InterruptNotice::~InterruptNotice() {
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    warningFd.store(-1);
}

}  // namespace krm
