/*
 * Checks the life cycle of Thread: start-up, name, message queue, exit code, stop, time-out and
 * restart. TestWorker supplies the virtual hooks and counts their calls, so a test chooses what
 * the thread does and then reads what Start, Stop, Join and ExitCode report. Bodies either return
 * by themselves, poll for the stop request, or wait for the release event and ignore Stop. Times
 * are measured in ticks of the sped-up clock, which starts just below its wrap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/Thread.h"

namespace krm {
namespace {

constexpr uint32_t kStopTimeoutMs = 20000;
// Far below the 20 s time-out, far above the 100 ms polls, even on a loaded machine.
constexpr uint32_t kPromptStopMs = kStopTimeoutMs / 2;

// A worker whose start-up hook and body the test supplies.
class TestWorker : public Thread {
  public:
    using Body = std::function<int(TestWorker&)>;

    explicit TestWorker(Body runBody) : body(std::move(runBody)) {}

    // The thread uses this class's members and overrides, so it must have ended before they are
    // destroyed. The release comes first: a body still waiting for it would sit out Stop's
    // time-out, and Join would then wait for a thread that nothing wakes.
    ~TestWorker() override {
        release.Set();
        Stop(kStopTimeoutMs);
        Join();
    }

    using Thread::Join;

    bool StopRequested() const { return running.load() == 0; }

    // Set it before Start, since the new thread reads it without a lock.
    std::function<int()> startHook;
    Event release;  // a stubborn body waits for this, whatever Stop asks
    // Atomic, because the worker thread writes these while the test thread may read them.
    std::atomic<int> runCalls{0};
    std::atomic<int> exitCalls{0};
    std::atomic<uint32_t> idSeenByThread{0};

  protected:
    // Runs on the new thread, so the id recorded here can be compared with the one ThreadId gives.
    // A non-zero code from the hook is returned at once, without the base class's start-up.
    int OnThreadStart() override {
        idSeenByThread = MessageQueue::CurrentThreadId();
        if (startHook) {
            const int code = startHook();
            if (code != 0) {
                return code;
            }
        }
        return Thread::OnThreadStart();
    }

    int Run() override {
        ++runCalls;
        return body(*this);
    }

    void OnThreadExit() override { ++exitCalls; }

  private:
    Body body;
};

int SleepThenReturn(uint32_t ms, int result) {
    Clock::SleepMs(ms);
    return result;
}

// Never looks at the stop request, so the test decides when the thread ends. The 9 is the exit
// code the tests look for afterwards.
int WaitForRelease(TestWorker& worker) {
    worker.release.Wait(Clock::kInfinite);
    return 9;
}

class ThreadTest : public SpedUpClockTest {};

TEST_F(ThreadTest, NewThreadIsIdle) {
    TestWorker worker([](TestWorker&) { return 0; });
    EXPECT_EQ(worker.ThreadId(), 0u);
    EXPECT_FALSE(worker.IsActive());
    EXPECT_FALSE(worker.ExitCode().has_value());
    EXPECT_TRUE(worker.Name().empty());
}

TEST_F(ThreadTest, StartRunsBodyOnNewThreadWithItsId) {
    // The body blocks until released, so the thread is certain to be alive while IsActive and
    // ThreadId are checked.
    TestWorker worker([](TestWorker& self) { return WaitForRelease(self); });
    ASSERT_TRUE(worker.Start(u"worker", Thread::kNormalPriority));
    EXPECT_TRUE(worker.IsActive());
    EXPECT_NE(worker.ThreadId(), 0u);
    EXPECT_EQ(worker.ThreadId(), worker.idSeenByThread.load());
    EXPECT_NE(worker.ThreadId(), MessageQueue::CurrentThreadId());
    // Must precede Stop, which this body ignores.
    worker.release.Set();
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.ExitCode(), 9);
    EXPECT_EQ(worker.runCalls.load(), 1);
    EXPECT_EQ(worker.exitCalls.load(), 1);
}

struct NameLengthCase {
    const char* name;
    size_t given;
    // Length of the prefix expected to remain.
    size_t kept;
};

class ThreadNameTest : public ThreadTest, public ::testing::WithParamInterface<NameLengthCase> {};

TEST_P(ThreadNameTest, KeepsAtMost63Characters) {
    const NameLengthCase& length = GetParam();
    std::u16string full;
    for (size_t i = 0; i < length.given; ++i) {
        // Letters cycle through the alphabet, so keeping the wrong end of the name would show: 63
        // kept characters run from A at index 0 to K at index 62, as 62 % 26 is 10.
        full.push_back(static_cast<char16_t>(u'A' + i % 26));
    }
    TestWorker worker([](TestWorker&) { return 0; });
    ASSERT_TRUE(worker.Start(full.c_str(), Thread::kNormalPriority));
    EXPECT_EQ(worker.Name(), full.substr(0, length.kept));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ThreadNameTest,
                         ::testing::Values(NameLengthCase{"SevenTooManyCutTo63", 70, 63},
                                           NameLengthCase{"OneTooManyCutTo63", 64, 63},
                                           NameLengthCase{"Exactly63KeptWhole", 63, 63},
                                           NameLengthCase{"ShortNameKeptWhole", 14, 14},
                                           NameLengthCase{"EmptyNameStaysEmpty", 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

#if defined(__linux__)
// top, gdb and perf read the name the kernel keeps: its first 15 characters.
TEST_F(ThreadTest, TheSystemShowsTheThreadsName) {
    // Declared before the worker, so it outlives the thread that writes to it. Reading it after
    // Join means the write is complete.
    std::string shown;
    TestWorker worker([&shown](TestWorker&) {
        std::ifstream("/proc/thread-self/comm") >> shown;
        return 0;
    });
    // The first 15 characters end with the hyphen, so the rest of this name is expected to be cut.
    ASSERT_TRUE(worker.Start(u"CDeviceWatcher-and-more", Thread::kNormalPriority));
    worker.Stop(kStopTimeoutMs);
    worker.Join();
    EXPECT_EQ(shown, "CDeviceWatcher-");
}
#endif

TEST_F(ThreadTest, NullNameGivesEmptyName) {
    TestWorker worker([](TestWorker&) { return 0; });
    // The first start leaves a name behind, so the check shows that a null name clears it rather
    // than that a new worker has none.
    ASSERT_TRUE(worker.Start(u"earlier", Thread::kNormalPriority));
    worker.Stop(kStopTimeoutMs);
    ASSERT_TRUE(worker.Start(nullptr, Thread::kNormalPriority));
    EXPECT_TRUE(worker.Name().empty());
}

struct StartDelayCase {
    const char* name;
    uint32_t delayMs;
};

class ThreadStartDelayTest : public ThreadTest,
                             public ::testing::WithParamInterface<StartDelayCase> {};

// Start must not return before the queue exists, however slow the start-up hook is.
TEST_P(ThreadStartDelayTest, MessagePostedRightAfterStartIsNotLost) {
    // The body returns the message's wParam, which turns the exit code into proof of delivery; -1
    // means that no message came in time.
    TestWorker worker([](TestWorker&) {
        MessageQueue& queue = MessageQueue::ForCurrentThread();
        Message message;
        if (!queue.WaitForMessage(static_cast<int>(kStopTimeoutMs)) || !queue.Take(&message)) {
            return -1;
        }
        return static_cast<int>(message.wParam);
    });
    const uint32_t delayMs = GetParam().delayMs;
    worker.startHook = [delayMs] { return SleepThenReturn(delayMs, 0); };
    ASSERT_TRUE(worker.Start(u"queue", Thread::kNormalPriority));
    // Posted with no pause after Start, since a pause would hide a queue that is created too late.
    // The 42 is the wParam the body returns.
    EXPECT_TRUE(MessageQueue::PostToThread(worker.ThreadId(), {kUserMessage, 42, 0}));
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.ExitCode(), 42);
}

INSTANTIATE_TEST_SUITE_P(Delays, ThreadStartDelayTest,
                         ::testing::Values(StartDelayCase{"StartHookAtOnce", 0},
                                           StartDelayCase{"StartHookSlow50Ms", 50},
                                           StartDelayCase{"StartHookSlow300Ms", 300}),
                         [](const auto& row) { return std::string(row.param.name); });

struct StartFailureCase {
    const char* name;
    int code;
};

class ThreadStartFailureTest : public ThreadTest,
                               public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(ThreadStartFailureTest, FailedStartHookSkipsRunAndBecomesExitCode) {
    TestWorker worker([](TestWorker&) { return 0; });
    const int code = GetParam().code;
    worker.startHook = [code] { return code; };
    // Start reports success even though the hook fails; the failure shows only in the exit code.
    // Run is skipped, but the exit hook is still called once.
    EXPECT_TRUE(worker.Start(u"failing", Thread::kNormalPriority));
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.ExitCode(), code);
    EXPECT_EQ(worker.runCalls.load(), 0);
    EXPECT_EQ(worker.exitCalls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, ThreadStartFailureTest,
                         ::testing::Values(StartFailureCase{"HookFailsWithFive", 5},
                                           StartFailureCase{"HookFailsWithOne", 1},
                                           StartFailureCase{"HookFailsWithMinusThree", -3}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ThreadTest, RefusedPriorityCreatesNoThread) {
    TestWorker worker([](TestWorker&) { return 0; });
    // Repeated on one worker, to show that a refusal leaves no trace and that a start with the
    // normal priority still works afterwards.
    for (const int priority : {1, -1, 15, -15}) {
        EXPECT_FALSE(worker.Start(u"refused", priority)) << priority;
        EXPECT_EQ(worker.ThreadId(), 0u);
        EXPECT_FALSE(worker.IsActive());
    }
    EXPECT_EQ(worker.runCalls.load(), 0);
    EXPECT_FALSE(worker.ExitCode().has_value());
    EXPECT_TRUE(worker.Start(u"normal", Thread::kNormalPriority));
}

struct RunLengthCase {
    const char* name;
    uint32_t runMs;
};

class ThreadStopTest : public ThreadTest, public ::testing::WithParamInterface<RunLengthCase> {};

// Stop sees the end at its first 100 ms check after Run has returned, not at the time-out.
TEST_P(ThreadStopTest, ReturnsAtFirstPollAfterRunEnds) {
    const uint32_t runMs = GetParam().runMs;
    TestWorker worker([runMs](TestWorker&) { return SleepThenReturn(runMs, 7); });
    // Read before Start, so that elapsed covers the whole run and the lower bound holds. For a run
    // of 150 ms the upper bound is 10150, well short of the 20000 ms time-out.
    const uint32_t start = Clock::TickCount();
    ASSERT_TRUE(worker.Start(u"timed", Thread::kNormalPriority));
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    const uint32_t elapsed = TicksSince(start);
    EXPECT_GE(elapsed, runMs);
    EXPECT_LT(elapsed, runMs + kPromptStopMs);
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.ExitCode(), 7);
    EXPECT_EQ(worker.ThreadId(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RunLengths, ThreadStopTest,
                         ::testing::Values(RunLengthCase{"RunLasts150Ms", 150},
                                           RunLengthCase{"RunLasts250Ms", 250},
                                           RunLengthCase{"RunLasts1000Ms", 1000}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ThreadTest, StopRequestEndsPollingRun) {
    TestWorker worker([](TestWorker& self) {
        while (!self.StopRequested()) {
            Clock::SleepMs(50);
        }
        return 3;
    });
    ASSERT_TRUE(worker.Start(u"polling", Thread::kNormalPriority));
    // Measures from the request, not from the start, as only the reaction to Stop matters here.
    const uint32_t start = Clock::TickCount();
    worker.Stop(kStopTimeoutMs);
    EXPECT_LT(TicksSince(start), kPromptStopMs);
    EXPECT_EQ(worker.ExitCode(), 3);
}

TEST_F(ThreadTest, StopOnNeverStartedThreadReturnsAtOnce) {
    // At the fixture's speed of 20, the 100 ticks allowed below would be only 5 ms of real time,
    // which a busy machine could exceed.
    Clock::SetSpeedup(1);
    TestWorker worker([](TestWorker&) { return 0; });
    const uint32_t start = Clock::TickCount();
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    EXPECT_LT(TicksSince(start), 100u);
    EXPECT_EQ(worker.ThreadId(), 0u);
    EXPECT_FALSE(worker.ExitCode().has_value());
}

struct WrapCase {
    const char* name;
    uint32_t startTick;
    uint32_t timeoutMs;
};

class ThreadStopWrapTest : public ThreadTest, public ::testing::WithParamInterface<WrapCase> {};

// A worker that ignores the request keeps Stop waiting for the whole time-out, wrap or not.
TEST_P(ThreadStopWrapTest, TimedOutStopWaitsFullTimeOut) {
    const WrapCase wrap = GetParam();
    TestWorker worker(WaitForRelease);
    ASSERT_TRUE(worker.Start(u"stubborn", Thread::kNormalPriority));
    // Set after Start and just before Stop, so that the wrap falls at the chosen point of Stop's
    // wait and not during start-up.
    Clock::SetTickCount(wrap.startTick);
    const uint32_t start = Clock::TickCount();
    // Stop returns true here even though the time-out passes, so its result does not tell whether
    // the thread has ended; IsActive does.
    EXPECT_TRUE(worker.Stop(wrap.timeoutMs));
    const uint32_t elapsed = TicksSince(start);
    // A wait that compared plain tick values could end early. Starting at UINT32_MAX - 50 with
    // 1000 ms, the end tick wraps to 949, which is already below the start.
    EXPECT_GE(elapsed, wrap.timeoutMs);
    EXPECT_LT(elapsed, wrap.timeoutMs + kPromptStopMs);
    // After the time-out the worker no longer reports an id, though its thread is still running.
    EXPECT_EQ(worker.ThreadId(), 0u);
    EXPECT_TRUE(worker.IsActive());
    worker.release.Set();
    worker.Join();
    EXPECT_EQ(worker.ExitCode(), 9);
}

// The counter reaches 0 one tick after UINT32_MAX, so starting at UINT32_MAX - 998 wraps after 999
// ms, at UINT32_MAX - 999 after exactly 1000, and at UINT32_MAX - 1200 after 1201.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ThreadStopWrapTest,
    ::testing::Values(WrapCase{"WrapsRightAfterStart", UINT32_MAX - 50, 1000},
                      WrapCase{"WrapsOneMsBeforeTheTimeOut", UINT32_MAX - 998, 1000},
                      WrapCase{"WrapsAtTheTimeOut", UINT32_MAX - 999, 1000},
                      WrapCase{"WrapsAfterTheTimeOut", UINT32_MAX - 1200, 1000},
                      WrapCase{"FarFromTheWrap", 100000, 1000},
                      WrapCase{"FullTimeOutWrapsRightAfterStart", UINT32_MAX - 50, 20000}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ThreadTest, RestartsAfterStop) {
    // Gives 1 on the first run and 2 on the second, so the exit code tells which run it came from.
    std::atomic<int> nextResult{1};
    TestWorker worker([&nextResult](TestWorker&) { return nextResult.fetch_add(1); });
    ASSERT_TRUE(worker.Start(u"first", Thread::kNormalPriority));
    const uint32_t firstId = worker.ThreadId();
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.ExitCode(), 1);
    ASSERT_TRUE(worker.Start(u"second", Thread::kNormalPriority));
    EXPECT_NE(worker.ThreadId(), firstId);
    EXPECT_NE(worker.ThreadId(), 0u);
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.ExitCode(), 2);
    EXPECT_EQ(worker.runCalls.load(), 2);
    EXPECT_EQ(worker.Name(), u"second");
}

TEST_F(ThreadTest, StartRefusedWhileTimedOutThreadStillRuns) {
    TestWorker worker(WaitForRelease);
    ASSERT_TRUE(worker.Start(u"stubborn", Thread::kNormalPriority));
    // Short, because this body ignores the request and the wait is bound to time out.
    worker.Stop(200);
    EXPECT_FALSE(worker.Start(u"again", Thread::kNormalPriority));
    EXPECT_EQ(worker.runCalls.load(), 1);
    worker.release.Set();
    // Join waits for the real end of the thread, which the timed-out Stop did not; only then is a
    // new Start expected to succeed.
    worker.Join();
    ASSERT_TRUE(worker.Start(u"again", Thread::kNormalPriority));
    worker.Stop(kStopTimeoutMs);
    EXPECT_EQ(worker.runCalls.load(), 2);
}

}  // namespace
}  // namespace krm
