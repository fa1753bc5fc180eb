#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace krm::test {

// What the kernel says of one thread of this process: blocked in poll() or ppoll() right now.
// Its syscall file holds the number of the call a blocked thread is in, and "running" otherwise,
// so a test can wait for a call to have blocked instead of sleeping and hoping it has.
inline bool BlockedInPoll(pid_t thread) {
    std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    if (!(call >> number)) {
        return false;
    }
#ifdef SYS_poll
    if (number == SYS_poll) {
        return true;
    }
#endif
    return number == SYS_ppoll;
}

}  // namespace krm::test
