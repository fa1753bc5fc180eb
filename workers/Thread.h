#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/Event.h"

namespace krm {

// Base of the long-running workers: one thread, started with a name and a priority, stopped
// cooperatively with a time-out.
//
// Lifetime rule: the thread calls into this object until it ends, so the object must outlive it.
// A Stop that times out lets the thread go on but keeps hold of it (never detached); every derived
// destructor calls Stop and then Join, which blocks until the thread has really ended. The object
// is therefore never freed under a running thread, at the price of a destructor that waits for a
// worker that ignores its stop request. While such a thread still runs, Start refuses a second one.
class Thread {
  public:
    static constexpr int kNormalPriority = 0;
    static constexpr size_t kMaxNameLength = 63;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // True when a thread was created; it has then run OnThreadStart (successfully or not), so
    // its message queue exists. False when the priority is refused, the thread cannot be created,
    // or the previous thread of this object is still running. A null name gives an empty one.
    virtual bool Start(const char16_t* threadName, int priority);

    // Asks the thread to end and waits up to `timeoutMs` clock milliseconds, checking every
    // 100 ms. Always true; a thread that has not ended by then runs on (see the lifetime rule).
    virtual bool Stop(uint32_t timeoutMs);

    // Asks Run to end, without waiting.
    virtual void RequestStop();

    // Target of thread messages while a thread is attached; 0 when none.
    uint32_t ThreadId() const { return threadId.load(); }

    const std::u16string& Name() const { return name; }

    // The most recent thread of this object has started and not yet ended.
    bool IsActive() const { return state.load() == State::kActive; }

    // The most recent thread's exit code once it has ended; none before that.
    std::optional<int> ExitCode() const;

  protected:
    // The thread's body; its result becomes the exit code.
    virtual int Run() = 0;

    // First thing on the new thread: creates its message queue. Non-zero means Run must not run
    // and becomes the exit code.
    virtual int OnThreadStart();

    // Last thing on the thread.
    virtual void OnThreadExit() {}

    // Waits, without a time-out, until the most recent thread has ended (see the lifetime rule).
    void Join();

    // 1 from Start on; 0 asks Run to end.
    std::atomic<int> running{0};

  private:
    enum class State { kNeverStarted, kActive, kEnded };

    void ThreadProcedure();
    int RunStarted();
    void WaitForEnd(uint32_t timeoutMs) const;
    bool CreateThread();
    bool JoinEndedThreads();
    void ReleaseHandle();

    std::atomic<uint32_t> threadId{0};
    std::thread threadHandle;
    // A thread whose Stop timed out: no longer attached, but joined before the object goes away.
    std::thread strayThread;
    // A member, not a local of Start: the new thread may still be inside Set when Wait returns.
    Event startEvent;
    std::u16string name;
    std::atomic<State> state{State::kNeverStarted};
    std::atomic<int> exitCode{0};
};

}  // namespace krm
