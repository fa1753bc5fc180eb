/*
 * Runs the lock holder program as a child process, joined by two pipes. The constructor blocks
 * until the child has answered with one line; closing `input_` then tells it to end, and Reap
 * collects it.
 */
#include "tests/support/LockHolderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace krm::test {
namespace {

// Reads up to the end of the first line, or of the stream.
std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing behind the newline is consumed.
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || c == '\n') {
            return line;
        }
        line += c;
    }
}

}  // namespace

LockHolderProcess::LockHolderProcess(const std::string& place, Holding holding) {
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the write end of its own input, which would
    // hide the end of file from it. The copies dup2 makes lose the flag and stay open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        return;
    }
    // Prepared before the fork: the child of a threaded process may only make system calls.
    const char* update[] = {KRM_LOCK_HOLDER, place.c_str(), nullptr};
    const char* exchange[] = {KRM_LOCK_HOLDER, "--exchange", place.c_str(), nullptr};
    const char** argv = holding == Holding::kExchange ? exchange : update;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(toChild[0]);
    // With this end still open here, a child that dies without a word would leave ReadLine waiting
    // forever.
    close(fromChild[1]);
    input_ = toChild[1];
    if (pid_ > 0) {
        answer_ = ReadLine(fromChild[0]);
    }
    close(fromChild[0]);
}

LockHolderProcess::~LockHolderProcess() {
    Release();
}

void LockHolderProcess::Release() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    Reap();
}

void LockHolderProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
    }
    Release();
}

void LockHolderProcess::Reap() {
    if (pid_ > 0) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Makes a second Release, such as the destructor's, a no-op.
        pid_ = -1;
    }
}

}  // namespace krm::test
