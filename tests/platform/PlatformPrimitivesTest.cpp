/*
 * Exercises the clock, the event, the lock, the message queues and the window registry, partly
 * with real threads. The clock is shared by the whole process: it counts milliseconds in 32 bits
 * that wrap, and a speedup makes the same number of ticks take less real time. Waits are given in
 * those ticks, so an unsigned difference of two tick counts gives the elapsed time even across the
 * wrap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/CriticalSection.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/WindowRegistry.h"

namespace krm {
namespace {

class ClockTest : public ::testing::Test {
  protected:
    // The speedup is process-wide, so a value left behind would change the waits of later tests.
    void TearDown() override { Clock::SetSpeedup(1); }
};

TEST_F(ClockTest, TickCounterWrapsAt32Bits) {
    Clock::SetSpeedup(100);
    // Starts 51 ticks before zero, so sleeping 200 ticks must end at 149 or a little later; at
    // this speedup that is about 2 ms of real time.
    Clock::SetTickCount(0xFFFFFFFFu - 50);
    Clock::SleepMs(200);
    const uint32_t after = Clock::TickCount();
    EXPECT_LT(after, 0x10000000u) << "the counter wrapped past zero";
    EXPECT_GE(after, 149u);
}

TEST_F(ClockTest, SpeedupShortensRealWaits) {
    Clock::SetSpeedup(50);
    EXPECT_EQ(Clock::RealDuration(1000), std::chrono::milliseconds(20));
    const uint32_t before = Clock::TickCount();
    Event never;
    EXPECT_FALSE(never.Wait(500));
    EXPECT_GE(Clock::TickCount() - before, 500u);
}

// sleep_until may wake early where sleeps are whole milliseconds (mingw-w64 rounds down); the
// test is about the time the clock names, so it sleeps until that time has really come.
void SleepUntilReached(std::chrono::steady_clock::time_point time) {
    while (std::chrono::steady_clock::now() < time) {
        std::this_thread::sleep_until(time);
    }
}

TEST_F(ClockTest, WaitUntilATicksRealTimeReachesItAcrossTheWrap) {
    Clock::SetSpeedup(50);
    // The counter starts at 0xFFFFFFFD, so start + 3 is tick 0 if no tick passes before start is
    // read. RealTimeOfTick has to see such a small number as still ahead.
    Clock::SetTickCount(0xFFFFFFFFu - 2);
    const uint32_t start = Clock::TickCount();
    for (uint32_t ahead = 1; ahead <= 8; ++ahead) {
        SleepUntilReached(Clock::RealTimeOfTick(start + ahead));
        EXPECT_GE(Clock::TickCount() - start, ahead);
    }
}

TEST_F(ClockTest, RealTimeOfAPastTickIsNow) {
    const uint32_t now = Clock::TickCount();
    // Taken as unsigned, ten ticks ago is also 4294967286 ticks ahead, so the clock must choose
    // the nearer reading.
    const auto when = Clock::RealTimeOfTick(now - 10);
    EXPECT_LE(when, std::chrono::steady_clock::now());
}

TEST(EventTest, ManualResetReleasesEveryWaiterUntilReset) {
    Event event;
    EXPECT_FALSE(event.IsSet());
    std::atomic<int> released{0};
    std::thread first([&] { released += event.Wait(Clock::kInfinite) ? 1 : 0; });
    std::thread second([&] { released += event.Wait(Clock::kInfinite) ? 1 : 0; });
    // The waiters may arrive before or after this call; both get through, because the event stays
    // set until Reset and a wait does not use it up.
    event.Set();
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(CriticalSectionTest, SameThreadMayEnterTwice) {
    CriticalSection lock;
    std::lock_guard<CriticalSection> outer(lock);
    std::lock_guard<CriticalSection> inner(lock);
    std::atomic<bool> otherGotIt{true};
    // Tried from another thread because the owner would succeed. The flag starts true, so only a
    // refused try_lock can clear it.
    std::thread other([&] { otherGotIt = lock.try_lock(); });
    other.join();
    EXPECT_FALSE(otherGotIt.load());
}

TEST(MessageQueueTest, PostsReachOnlyThreadsWithAQueue) {
    std::atomic<uint32_t> workerId{0};
    Event ready;
    Event done;
    Message received;
    std::thread worker([&] {
        workerId = MessageQueue::CurrentThreadId();
        MessageQueue& queue = MessageQueue::ForCurrentThread();
        // The queue must exist before the main thread is told to post, or the post would find no
        // queue.
        ready.Set();
        ASSERT_TRUE(queue.WaitForMessage(Clock::kInfinite));
        ASSERT_TRUE(queue.Take(&received));
        // Keeps the thread, and with it its queue, alive until the post has returned.
        done.Wait(Clock::kInfinite);
    });
    ready.Wait(Clock::kInfinite);
    EXPECT_TRUE(MessageQueue::PostToThread(workerId, Message{kUserMessage + 1, 7, -3}));
    done.Set();
    worker.join();
    EXPECT_EQ(received.id, kUserMessage + 1);
    EXPECT_EQ(received.wParam, 7u);
    EXPECT_EQ(received.lParam, -3);
    EXPECT_FALSE(MessageQueue::PostToThread(workerId, Message{kQuitMessage, 0, 0}))
        << "an ended thread has no queue";
    EXPECT_NE(MessageQueue::CurrentThreadId(), workerId.load());
}

TEST(MessageQueueTest, WaitTimesOutWithoutMessages) {
    MessageQueue queue;
    Message message;
    EXPECT_FALSE(queue.WaitForMessage(10));
    EXPECT_FALSE(queue.Take(&message));
    queue.Post(Message{kQuitMessage, 0, 0});
    EXPECT_TRUE(queue.WaitForMessage(0));
}

TEST(WindowRegistryTest, PostReachesARegisteredWindowAndFailsOnceItIsGone) {
    std::vector<Message> delivered;
    // The callback holds delivered by reference, so the window has to be unregistered before the
    // vector goes.
    const WindowHandle window =
        WindowRegistry::Register([&delivered](const Message& m) { delivered.push_back(m); });
    EXPECT_TRUE(WindowRegistry::Post(window, Message{kAppMessage + 3, 0, -14}));
    WindowRegistry::Unregister(window);
    EXPECT_FALSE(WindowRegistry::Post(window, Message{kAppMessage + 3, 0, 0}));
    // Handle 0 names no window.
    EXPECT_FALSE(WindowRegistry::Post(0, Message{kAppMessage + 3, 0, 0}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].id, kAppMessage + 3);
    EXPECT_EQ(delivered[0].lParam, -14);
}

}  // namespace
}  // namespace krm
