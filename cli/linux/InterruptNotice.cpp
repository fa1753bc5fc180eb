#include "cli/InterruptNotice.h"

#include <unistd.h>

#include <array>
#include <csignal>

namespace krm {
namespace {

// Ctrl+C and a plain `kill` ask to stop; a hangup is a closed terminal, which asks nothing.
constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kInterrupt = 0;
constexpr size_t kTerminate = 1;

// Read by the signal handlers, so plain values only.
volatile sig_atomic_t warningFd = -1;
// The handling before the notice, put back when it ends; one notice at a time.
std::array<struct sigaction, kSignals.size()> previous{};

void Warn() {
    const int fd = warningFd;
    if (fd >= 0) {
        // A closed terminal or pipe fails the write; the update goes on all the same.
        const ssize_t written =
            write(fd, InterruptNotice::kWarning, sizeof InterruptNotice::kWarning - 1);
        static_cast<void>(written);
    }
}

// The first request to stop warns; the next Ctrl+C or SIGTERM is handled as before the notice.
// The handling is put back before the warning goes out, so a second request sent on seeing the
// warning always meets it.
void OnStopRequest(int /*signal*/) {
    sigaction(SIGINT, &previous[kInterrupt], nullptr);
    sigaction(SIGTERM, &previous[kTerminate], nullptr);
    Warn();
}

void OnHangup(int /*signal*/) {
    Warn();
}

}  // namespace

InterruptNotice::InterruptNotice(int fd) {
    warningFd = fd;
    for (size_t k = 0; k < kSignals.size(); ++k) {
        sigaction(kSignals[k], nullptr, &previous[k]);
        // A signal this program was started to ignore (nohup) stays ignored.
        if (previous[k].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = kSignals[k] == SIGHUP ? &OnHangup : &OnStopRequest;
        sigemptyset(&action.sa_mask);
        // Restarted, so no blocking call of the update is cut short by the warning.
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[k], &action, nullptr);
    }
}

InterruptNotice::~InterruptNotice() {
    for (size_t k = 0; k < kSignals.size(); ++k) {
        sigaction(kSignals[k], &previous[k], nullptr);
    }
    warningFd = -1;
}

}  // namespace krm
