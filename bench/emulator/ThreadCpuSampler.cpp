/*
 * Samples the CPU time of this process's threads from /proc on a thread of its own. The
 * constructor takes a baseline and starts that thread, which rereads the figures until Stop() and
 * then once more. The queries subtract the baseline from the latest figures, so they give the time
 * spent since construction. `mutex_` guards the records and the stop flag between the sampler and
 * its callers.
 */
#include "bench/emulator/ThreadCpuSampler.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace krm {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(50);

std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// The baseline is complete before the sampler thread starts, so filling it needs no lock. `ownId_`
// is still 0 in this first read and so excludes no thread.
ThreadCpuSampler::ThreadCpuSampler() {
    ReadAll();
    for (const auto& [id, record] : threads_) {
        baseline_[id] = record.seconds;
    }
    sampler_ = std::thread([this] { Run(); });
}

ThreadCpuSampler::~ThreadCpuSampler() {
    Stop();
}

// The flag is set under the mutex so that Run() cannot miss the wake-up between testing it and
// waiting. The join comes after the lock is released, because the last ReadAll() needs the mutex.
// A second call finds nothing to join, so the destructor may follow an explicit Stop().
void ThreadCpuSampler::Stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (sampler_.joinable()) {
        sampler_.join();
    }
}

void ThreadCpuSampler::Run() {
    ownId_ = static_cast<int>(::syscall(SYS_gettid));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // ReadAll() locks this non-recursive mutex itself, so holding it here would deadlock.
        lock.unlock();
        ReadAll();
        lock.lock();
        wake_.wait_for(lock, kInterval, [this] { return stopping_; });
    }
    lock.unlock();
    ReadAll();
}

// Keeps each thread's latest figure: schedstat's first field only grows while the thread lives.
void ThreadCpuSampler::ReadAll() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const int id = std::atoi(task.path().filename().c_str());
        if (id == ownId_.load()) {
            continue;
        }
        const std::string schedstat = FirstLine(task.path() / "schedstat");
        const std::string name = FirstLine(task.path() / "comm");
        if (schedstat.empty()) {
            continue;  // ended while listed
        }
        // strtod stops at the first space: "1500000000 42 7" gives 1.5 s.
        const double seconds = std::strtod(schedstat.c_str(), nullptr) / 1e9;
        std::lock_guard<std::mutex> guard(mutex_);
        // Entries are replaced but not removed, so a thread that has ended still counts with its
        // last figure.
        threads_[id] = ThreadRecord{name, seconds};
    }
}

double ThreadCpuSampler::SecondsOf(const std::string& prefix) const {
    return Sum(prefix, true);
}

double ThreadCpuSampler::SecondsOfAllBut(const std::string& prefix) const {
    return Sum(prefix, false);
}

std::map<std::string, double> ThreadCpuSampler::SecondsByName() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::map<std::string, double> byName;
    for (const auto& [id, record] : threads_) {
        const auto before = baseline_.find(id);
        // A thread at 2.0 s with a baseline of 1.5 s adds 0.5 s; one that started later has no
        // baseline and adds its full time.
        byName[record.name] += record.seconds - (before == baseline_.end() ? 0 : before->second);
    }
    return byName;
}

double ThreadCpuSampler::Sum(const std::string& prefix, bool matching) const {
    std::lock_guard<std::mutex> guard(mutex_);
    double seconds = 0;
    for (const auto& [id, record] : threads_) {
        if (record.name.starts_with(prefix) == matching) {
            const auto before = baseline_.find(id);
            seconds += record.seconds - (before == baseline_.end() ? 0 : before->second);
        }
    }
    return seconds;
}

}  // namespace krm
