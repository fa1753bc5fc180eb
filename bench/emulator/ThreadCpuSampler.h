#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace krm {

// The CPU time of every thread of this process by its name, from /proc/self/task/*/schedstat
// (nanoseconds on the CPU), read every 50 ms while it runs and once more when it stops. A thread
// that ends between two reads loses at most its last 50 ms. Threads already there when it starts
// count from then on.
class ThreadCpuSampler {
  public:
    ThreadCpuSampler();
    ~ThreadCpuSampler();

    ThreadCpuSampler(const ThreadCpuSampler&) = delete;
    ThreadCpuSampler& operator=(const ThreadCpuSampler&) = delete;

    // Ends the sampling; the figures below are final afterwards.
    void Stop();
    // CPU seconds of the threads whose name starts with `prefix`, and of all the others; the
    // sampler's own thread counts in neither.
    double SecondsOf(const std::string& prefix) const;
    double SecondsOfAllBut(const std::string& prefix) const;
    // CPU seconds by thread name (threads of one name summed), to see where the time goes.
    std::map<std::string, double> SecondsByName() const;

  private:
    struct ThreadRecord {
        std::string name;
        double seconds = 0;
    };

    void Run();
    void ReadAll();

    double Sum(const std::string& prefix, bool matching) const;

    std::map<int, ThreadRecord> threads_;  // by thread id
    std::map<int, double> baseline_;       // the threads there at the start
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<int> ownId_{0};
    std::thread sampler_;
};

}  // namespace krm
