/*
 * Runs one program as a child process and gathers what it reports and what it costs. Run makes a
 * runtime directory and a pipe and forks; StartChild puts the pipe's write end on the probe
 * descriptor before the program replaces it. ReadLines then collects lines in the parent until the
 * pipe closes or the time limit passes. Only when the child has been reaped are its exit code, CPU
 * time and peak memory known, and only then is the directory removed.
 */
#include "bench/app/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "bench/app/ProbeChannel.h"

namespace krm::bench {
namespace {

double NowSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// A private runtime directory, so that no other copy's single-instance marker is in the way.
std::string MakeRuntimeDirectory() {
    // mkdtemp overwrites the X's in place, so the pattern ends up as the real path; an empty
    // string means failure.
    std::string pattern = (std::filesystem::temp_directory_path() / "krm-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

[[noreturn]] void StartChild(const std::string& path, const std::string& argument,
                             const std::string& runtimeDirectory, int writeEnd) {
    // The copy that dup2 makes stays open across execv, while the pipe's own ends are
    // close-on-exec.
    if (::dup2(writeEnd, ProbeChannel::kDescriptor) != ProbeChannel::kDescriptor) {
        ::_exit(127);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 1);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(quiet, STDOUT_FILENO);
    std::array<char*, 3> arguments = {const_cast<char*>(path.c_str()),
                                      const_cast<char*>(argument.c_str()), nullptr};
    ::execv(path.c_str(), arguments.data());
    ::_exit(127);
}

}  // namespace

bool ChildProgram::ReadLines(int descriptor, int limitSeconds, double startSeconds,
                             Outcome* outcome) {
    std::string pending;
    const double deadline = startSeconds + limitSeconds;
    for (;;) {
        const double left = deadline - NowSeconds();
        pollfd wait{descriptor, POLLIN, 0};
        // The added millisecond rounds the wait up: with 0.0004 s left the product truncates to 0,
        // and poll would return at once instead of waiting.
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left * 1000) + 1) <= 0) {
            return false;
        }
        std::array<char, 256> buffer{};
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        // A count of zero means that no write end is open any more, as when the child has ended.
        // Text still without its newline is dropped.
        if (count <= 0) {
            return true;
        }
        // Taken at the first bytes, even if their newline comes in a later read; a non-empty
        // pending keeps that later read from moving the time.
        if (outcome->lines.empty() && pending.empty()) {
            outcome->firstLineSeconds = NowSeconds() - startSeconds;
        }
        pending.append(buffer.data(), static_cast<size_t>(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            outcome->lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
}

std::optional<ChildProgram::Outcome> ChildProgram::Run(const std::string& path,
                                                       const std::string& argument,
                                                       int limitSeconds) {
    const std::string runtimeDirectory = MakeRuntimeDirectory();
    std::array<int, 2> ends = {-1, -1};
    if (runtimeDirectory.empty() || ::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const double start = NowSeconds();
    const pid_t child = ::fork();
    if (child == 0) {
        StartChild(path, argument, runtimeDirectory, ends[1]);
    }
    ::close(ends[1]);
    Outcome outcome;
    const bool ended = child > 0 && ReadLines(ends[0], limitSeconds, start, &outcome);
    ::close(ends[0]);
    if (child > 0 && !ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    // Reaps the child after a kill too, and gives the usage of this child rather than a total over
    // all children.
    const bool reaped = child > 0 && ::wait4(child, &status, 0, &usage) == child;
    std::filesystem::remove_all(runtimeDirectory);
    if (!ended || !reaped || !WIFEXITED(status)) {
        return std::nullopt;
    }
    outcome.exitCode = WEXITSTATUS(status);
    // Linux counts ru_maxrss in KiB, so 51200 becomes 50 MiB.
    outcome.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    outcome.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return outcome;
}

}  // namespace krm::bench
