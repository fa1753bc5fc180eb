#include "cli/InterruptNotice.h"

#include <unistd.h>

namespace krm {
namespace {

// Read by the signal handler, so plain values only.
volatile sig_atomic_t warningFd = -1;

}  // namespace

InterruptNotice::InterruptNotice(int fd) {
    warningFd = fd;
    struct sigaction action {};
    action.sa_handler = &InterruptNotice::OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarted, so no blocking call of the update is cut short by the warning.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &previous_);
}

InterruptNotice::~InterruptNotice() {
    sigaction(SIGINT, &previous_, nullptr);
    warningFd = -1;
}

// SA_RESETHAND has put back the default handling, so the next Ctrl+C ends the program.
void InterruptNotice::OnInterrupt(int /*signal*/) {
    const int fd = warningFd;
    if (fd >= 0) {
        const ssize_t written = write(fd, kWarning, sizeof kWarning - 1);
        static_cast<void>(written);
    }
}

}  // namespace krm
