/*
 * Runs a worker's body on a std::thread and lets its owner start it, ask it to stop and collect
 * its exit code. Start blocks until the new thread has passed its start hook, and the thread then
 * goes on to Run. The two sides share the atomic running flag, state and exit code. A thread that
 * outlasts its Stop moves to a second handle, which is joined before another start or at
 * destruction.
 */
#include "workers/Thread.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/ThreadName.h"

namespace krm {
namespace {

constexpr uint32_t kStopPollMs = 100;

// Deadline test on the 32-bit tick counter: a deadline beyond the wrap is reached only once the
// counter has wrapped; without one, a counter that has wrapped is past any deadline.
bool TimeoutPassed(uint32_t start, uint32_t timeoutMs, uint32_t now) {
    const uint64_t end = uint64_t{start} + timeoutMs;
    // The 64-bit sum shows whether the deadline lies beyond the wrap: start 0xFFFFFF00 plus 0x200
    // gives 0x100000100, so only small ticks below start can count as past it.
    if (end > UINT32_MAX) {
        const auto wrappedDeadline = static_cast<uint32_t>(end + 1);
        return now < start && now > wrappedDeadline;
    }
    return now > static_cast<uint32_t>(end) || now < start;
}

std::u16string CutName(const char16_t* threadName) {
    if (threadName == nullptr) {
        return {};
    }
    return std::u16string(std::u16string_view(threadName).substr(0, Thread::kMaxNameLength));
}

}  // namespace

Thread::~Thread() {
    Join();
}

bool Thread::Start(const char16_t* threadName, int priority) {
    if (!JoinEndedThreads()) {
        return false;
    }
    // Written only once the previous thread has ended, because ThreadProcedure reads the name
    // without a lock.
    name = CutName(threadName);
    // Only the normal priority exists here: the workers need no other one.
    if (priority != kNormalPriority) {
        return false;
    }
    // Reset comes before the thread exists; done later, it could wipe out the new thread's signal
    // and leave Start waiting forever.
    startEvent.Reset();
    running = 1;
    // Set before creation for the same reason: a short-lived thread may already have stored
    // kEnded, and overwriting that would make it look active for good.
    state = State::kActive;
    if (!CreateThread()) {
        state = State::kNeverStarted;
        running = 0;
        return false;
    }
    startEvent.Wait(Clock::kInfinite);
    return true;
}

bool Thread::Stop(uint32_t timeoutMs) {
    if (!threadHandle.joinable()) {
        return true;
    }
    RequestStop();
    WaitForEnd(timeoutMs);
    ReleaseHandle();
    return true;
}

void Thread::RequestStop() {
    running = 0;
}

std::optional<int> Thread::ExitCode() const {
    if (state.load() != State::kEnded) {
        return std::nullopt;
    }
    return exitCode.load();
}

int Thread::OnThreadStart() {
    MessageQueue::ForCurrentThread();
    return 0;
}

void Thread::Join() {
    if (threadHandle.joinable()) {
        threadHandle.join();
    }
    if (strayThread.joinable()) {
        strayThread.join();
    }
}

void Thread::ThreadProcedure() {
    std::string shownName;
    for (const char16_t unit : name) {
        shownName += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    NameCurrentThread(shownName.c_str());
    threadId = MessageQueue::CurrentThreadId();
    const int code = RunStarted();
    OnThreadExit();
    // The code is stored before the state, so whoever sees kEnded in ExitCode reads the finished
    // value.
    exitCode = code;
    state = State::kEnded;
}

int Thread::RunStarted() {
    const int startCode = OnThreadStart();
    // Signalled even when the start hook failed, since Start waits for it without a time-out.
    startEvent.Set();
    if (startCode != 0) {
        return startCode;
    }
    return Run();
}

void Thread::WaitForEnd(uint32_t timeoutMs) const {
    const uint32_t start = Clock::TickCount();
    while (IsActive() && !TimeoutPassed(start, timeoutMs, Clock::TickCount())) {
        Clock::SleepMs(kStopPollMs);
    }
}

bool Thread::CreateThread() {
    try {
        threadHandle = std::thread(&Thread::ThreadProcedure, this);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// False while a thread of this object still runs: two would share one object.
bool Thread::JoinEndedThreads() {
    if (IsActive()) {
        return false;
    }
    // Both handles must be empty before CreateThread assigns a new one: assigning over a joinable
    // std::thread terminates the process.
    Join();
    return true;
}

void Thread::ReleaseHandle() {
    // The stray handle is empty here, because Start joins both handles before it creates another
    // thread.
    if (IsActive()) {
        strayThread = std::move(threadHandle);
    } else {
        threadHandle.join();
    }
    threadId = 0;
}

}  // namespace krm
