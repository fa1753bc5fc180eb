#include "cli/InterruptNotice.h"

#include <unistd.h>

#include <csignal>

namespace krm {
namespace {

// Read by the signal handler, so plain values only.
volatile sig_atomic_t warningFd = -1;
// The handling before the notice, put back when it ends; one notice at a time.
struct sigaction previous {};

// SA_RESETHAND has put back the default handling, so the next Ctrl+C ends the program.
void OnInterrupt(int /*signal*/) {
    const int fd = warningFd;
    if (fd >= 0) {
        const ssize_t written =
            write(fd, InterruptNotice::kWarning, sizeof InterruptNotice::kWarning - 1);
        static_cast<void>(written);
    }
}

}  // namespace

InterruptNotice::InterruptNotice(int fd) {
    warningFd = fd;
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarted, so no blocking call of the update is cut short by the warning.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &previous);
}

InterruptNotice::~InterruptNotice() {
    sigaction(SIGINT, &previous, nullptr);
    warningFd = -1;
}

}  // namespace krm
