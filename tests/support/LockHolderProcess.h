#pragma once

#include <sys/types.h>

#include <string>

namespace krm::test {

// Another program holding a device's update lock: krm-lock-holder in a process of its own.
class LockHolderProcess {
  public:
    enum class Holding { kUpdate, kExchange };

    // Starts it on `place` and waits for its answer. kExchange: it holds the lock for one
    // exchange with the device (CUpdateLock::TakeForExchange), as a program reading versions.
    explicit LockHolderProcess(const std::string& place, Holding holding = Holding::kUpdate);
    ~LockHolderProcess();
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    // "held", "busy" or "failed", as the helper said; empty when it could not be started.
    const std::string& Answer() const { return answer_; }
    bool Holds() const { return answer_ == "held"; }

    // Closes its standard input: it lets the lock go and exits. Waits for it.
    void Release();
    // Kills it (SIGKILL), as a holder that dies without any clean-up. Waits for it.
    void Kill();

  private:
    void Reap();

    pid_t pid_ = -1;
    int input_ = -1;  // the helper's standard input, written end
    std::string answer_;
};

}  // namespace krm::test
