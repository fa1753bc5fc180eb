// krm-lock-holder [--exchange] PLACE: another program of ours, as far as the update lock goes.
// Takes the lock of the device at PLACE (with --exchange, for one exchange with the device, as a
// program reading its versions does), says "held", "busy" or "failed" on a line of standard
// output, and keeps it until standard input closes or the process is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/CUpdateLock.h"

int main(int argc, char** argv) {
    const bool exchange = argc == 3 && std::strcmp(argv[1], "--exchange") == 0;
    if (argc != 2 && !exchange) {
        std::fputs("usage: krm-lock-holder [--exchange] PLACE\n", stderr);
        return 2;
    }
    const char* place = argv[argc - 1];
    krm::CUpdateLock lock;
    const krm::CUpdateLock::Result result =
        exchange ? lock.TakeForExchange(place) : lock.Take(place);
    const bool held = result == krm::CUpdateLock::Result::kTaken;
    std::fputs(held                                        ? "held\n"
               : result == krm::CUpdateLock::Result::kBusy ? "busy\n"
                                                           : "failed\n",
               stdout);
    std::fflush(stdout);
    char ignored = 0;
    while (held && read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    return held ? 0 : 1;
}
