// krm-lock-holder PLACE: another program of ours, as far as the update lock goes. Takes the lock
// of the device at PLACE, says "held", "busy" or "failed" on a line of standard output, and keeps
// it until standard input closes or the process is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/CUpdateLock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: krm-lock-holder PLACE\n", stderr);
        return 2;
    }
    krm::CUpdateLock lock;
    const krm::CUpdateLock::Result result = lock.Take(argv[1]);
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
