/*
 * Exercises reads, writes, abort and hang-up of a HidrawConnection against a peer that the test
 * controls. Calls meant to block run on a second thread, and the test acts only once that thread
 * sits in poll(). A bounded wait then tells whether the call ended; if not, the test frees it
 * another way before asserting, because the future's destructor waits for the thread and a failed
 * assertion would otherwise hang the run.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/hid/linux/HidrawConnection.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/BlockedInPoll.h"

namespace krm {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Long enough that only a hung call reaches it.
constexpr auto kHangGuard = 10s;

// Runs `work` on a thread of its own, which tells its id before it starts.
template <typename Work>
auto RunOnThread(Work work, std::atomic<pid_t>* thread) {
    // The async policy forces a real thread, where the default could defer the work until get().
    // The atomic is held by pointer and must outlive the thread; callers declare it before the
    // future, whose destructor waits for the work.
    return std::async(std::launch::async, [work, thread] {
        thread->store(gettid());
        return work();
    });
}

// Waits until the thread is inside poll(), so that what the test does next meets a blocked call.
::testing::AssertionResult ReachesPoll(const std::atomic<pid_t>& thread) {
    // Zero means that the thread has not stored its id yet, so BlockedInPoll is asked only about a
    // real thread.
    if (test::AwaitTrue(
            [&thread] { return thread.load() != 0 && test::BlockedInPoll(thread.load()); })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the call never blocked in poll()";
}

// The connection runs over one end of a SOCK_SEQPACKET pair, which keeps report boundaries as a
// hidraw node does; the test plays the device on the other end.
class HidrawConnectionTest : public testing::Test {
  protected:
    // The connection is a local of the test body, so it is already gone when this closes the
    // device end.
    ~HidrawConnectionTest() override { HangUp(); }

    // Hands fds[0] to the connection and keeps fds[1] in device_. Call it once per test, since a
    // second call would overwrite the descriptor that HangUp has to close.
    std::unique_ptr<HidrawConnection> Connect(bool numbered, int sendBufferBytes = 0) {
        int fds[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        // Set on the connection's end, because data waiting to be received counts against the
        // sender's buffer. A small one fills after few reports.
        if (sendBufferBytes > 0) {
            setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof(sendBufferBytes));
        }
        device_ = fds[1];
        return HidrawConnection::Adopt(fds[0], numbered, "/dev/hidraw7");
    }

    void SendFromDevice(const Bytes& report) {
        // MSG_NOSIGNAL makes a send to a closed peer fail here instead of ending the test program
        // with SIGPIPE.
        ASSERT_EQ(send(device_, report.data(), report.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(report.size()));
    }

    Bytes ReceiveOnDevice() {
        Bytes report(1024);
        // Does not wait: an empty result means that nothing was queued or the receive failed,
        // which is also what ends DrainOnDevice.
        const ssize_t got = recv(device_, report.data(), report.size(), MSG_DONTWAIT);
        report.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return report;
    }

    void DrainOnDevice() {
        while (!ReceiveOnDevice().empty()) {
        }
    }

    void HangUp() {
        // The -1 lets a test hang up early and the destructor call this again without closing a
        // descriptor number that may since belong to something else.
        if (device_ >= 0) {
            close(device_);
            device_ = -1;
        }
    }

    // Writes until the socket buffer is full; false if it never filled.
    static bool FillUp(HidrawConnection* connection, const Bytes& report) {
        for (int i = 0; i < 100000; ++i) {
            // With a timeout of 0 a write that finds no room fails at once, which ends the loop.
            if (!connection->WriteReport(report.data(), report.size(), 0)) {
                return true;
            }
        }
        return false;
    }

    int device_ = -1;
};

struct ReadCase {
    const char* name;
    bool numbered;
    Bytes sent;
    size_t capacity;
    Bytes expected;
};

class HidrawReadTest : public HidrawConnectionTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(HidrawReadTest, PutsTheReportIdentifierFirst) {
    const ReadCase& read = GetParam();
    auto connection = Connect(read.numbered);
    ASSERT_NE(connection, nullptr);
    SendFromDevice(read.sent);

    // Four marker bytes follow the capacity. With capacity 3 the buffer has 7 bytes, and report[3]
    // must still be 0xEE after the read.
    Bytes report(read.capacity + 4, 0xEE);
    const int stored = connection->ReadReport(report.data(), read.capacity);

    // Checked first, because a result of -1 would make the iterator range below invalid.
    ASSERT_EQ(stored, static_cast<int>(read.expected.size()));
    EXPECT_EQ(Bytes(report.begin(), report.begin() + stored), read.expected);
    EXPECT_EQ(report[read.capacity], 0xEE) << "wrote past the capacity";
}

// The added zero counts towards the capacity: {1, 2, 3, 4, 5} read with capacity 3 gives {0, 1,
// 2}. A capacity of 0 returns 0, not the -1 of a failed read.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HidrawReadTest,
    testing::Values(
        // hidraw leaves the identifier out when the device has no numbered reports.
        ReadCase{
            "UnnumberedGetsZeroPrepended", false, {0xA1, 0xB2, 0xC3}, 65, {0, 0xA1, 0xB2, 0xC3}},
        ReadCase{"NumberedKeepsItsIdentifier", true, {0x05, 0xA1, 0xB2}, 65, {0x05, 0xA1, 0xB2}},
        ReadCase{"UnnumberedCutToCapacity", false, {1, 2, 3, 4, 5}, 3, {0, 1, 2}},
        ReadCase{"NumberedCutToCapacity", true, {7, 1, 2, 3}, 2, {7, 1}},
        ReadCase{"NothingStoredWithoutCapacity", false, {1, 2}, 0, {}}),
    [](const testing::TestParamInfo<ReadCase>& tested) { return std::string(tested.param.name); });

TEST_F(HidrawConnectionTest, ReadsOneReportAtATime) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    SendFromDevice(Bytes(64, 0x11));
    SendFromDevice(Bytes(64, 0x22));

    // One added zero plus 64 report bytes make 65, so index 64 is the last byte of the first
    // report and index 1 the first byte of the second.
    Bytes report(65);
    ASSERT_EQ(connection->ReadReport(report.data(), report.size()), 65);
    EXPECT_EQ(report[64], 0x11);
    ASSERT_EQ(connection->ReadReport(report.data(), report.size()), 65);
    EXPECT_EQ(report[1], 0x22);
}

TEST_F(HidrawConnectionTest, AbortWakesABlockedReadAndLaterReadsFail) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    Bytes report(65);
    std::atomic<pid_t> reader{0};
    auto pending =
        RunOnThread([&] { return connection->ReadReport(report.data(), report.size()); }, &reader);
    EXPECT_TRUE(ReachesPoll(reader));  // on failure, what follows still releases the call

    connection->AbortRead();

    const bool woke = pending.wait_for(kHangGuard) == std::future_status::ready;
    if (!woke) {
        HangUp();  // releases the reader so that the test can end
    }
    // Comes after the hang-up: returning from here destroys the future, which would wait for a
    // reader still blocked.
    ASSERT_TRUE(woke);
    EXPECT_EQ(pending.get(), -1);
    // The abort lasts: a report is now waiting, yet both reads fail, so the first one does not use
    // the abort up.
    SendFromDevice(Bytes(64, 0x33));
    EXPECT_EQ(connection->ReadReport(report.data(), report.size()), -1);
    EXPECT_EQ(connection->ReadReport(report.data(), report.size()), -1);
}

TEST_F(HidrawConnectionTest, DeviceGoneEndsABlockedRead) {
    auto connection = Connect(true);
    ASSERT_NE(connection, nullptr);
    Bytes report(65);
    std::atomic<pid_t> reader{0};
    auto pending =
        RunOnThread([&] { return connection->ReadReport(report.data(), report.size()); }, &reader);
    EXPECT_TRUE(ReachesPoll(reader));  // on failure, what follows still releases the call

    HangUp();

    const bool woke = pending.wait_for(kHangGuard) == std::future_status::ready;
    if (!woke) {
        // The hang-up is what is being tested here, so the abort serves as the other way to free
        // the reader.
        connection->AbortRead();
    }
    ASSERT_TRUE(woke);
    EXPECT_EQ(pending.get(), -1);
    EXPECT_EQ(connection->ReadReport(report.data(), report.size()), -1);
}

TEST_F(HidrawConnectionTest, ReportsSentBeforeTheDeviceWentAwayAreStillRead) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    SendFromDevice(Bytes(64, 0x44));
    // Closing after the send leaves the report queued; the read must take it before it reports the
    // end.
    HangUp();
    Bytes report(65);
    ASSERT_EQ(connection->ReadReport(report.data(), report.size()), 65);
    EXPECT_EQ(report[1], 0x44);
    EXPECT_EQ(connection->ReadReport(report.data(), report.size()), -1);
}

TEST_F(HidrawConnectionTest, WritePassesTheReportThroughUnchanged) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    Bytes report(65);
    for (size_t i = 0; i < report.size(); ++i) {
        // Neighbouring bytes differ, up to 64 * 3 = 192, so a lost or shifted byte shows. The
        // first is 0 and must arrive too: a read adds the zero identifier, but a write does not
        // strip it.
        report[i] = static_cast<uint8_t>(i * 3);
    }

    EXPECT_TRUE(connection->WriteReport(report.data(), report.size(), 500));

    EXPECT_EQ(ReceiveOnDevice(), report);
}

TEST_F(HidrawConnectionTest, WriteRefusesAnEmptyReport) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    const uint8_t report[1] = {0};

    EXPECT_FALSE(connection->WriteReport(report, 0, 500));
    EXPECT_FALSE(connection->WriteReport(nullptr, 65, 500));
    EXPECT_TRUE(ReceiveOnDevice().empty());
}

TEST_F(HidrawConnectionTest, WriteTimesOutWhenTheDeviceTakesNothing) {
    // The small send buffer lets FillUp reach the full state quickly.
    auto connection = Connect(false, 4096);
    ASSERT_NE(connection, nullptr);
    const Bytes report(65, 0x5A);
    ASSERT_TRUE(FillUp(connection.get(), report));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection->WriteReport(report.data(), report.size(), 100));

    // Only the lower bound is checked, as a busy machine may return later than 100 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, Clock::RealDuration(100));
}

TEST_F(HidrawConnectionTest, WriteWaitsUntilTheDeviceTakesReportsAgain) {
    auto connection = Connect(false, 4096);
    ASSERT_NE(connection, nullptr);
    const Bytes report(65, 0x5A);
    ASSERT_TRUE(FillUp(connection.get(), report));
    std::atomic<pid_t> writer{0};
    // The lambda refers to locals declared before the future, so they outlive the thread even when
    // the test returns early.
    auto pending = RunOnThread(
        [&] { return connection->WriteReport(report.data(), report.size(), Clock::kInfinite); },
        &writer);
    EXPECT_TRUE(ReachesPoll(writer));  // on failure, what follows still releases the call

    DrainOnDevice();

    const bool done = pending.wait_for(kHangGuard) == std::future_status::ready;
    if (!done) {
        // Closing the peer makes the blocked write fail, which lets the thread end.
        HangUp();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(pending.get());
}

TEST_F(HidrawConnectionTest, GetInfoFailsOnWhatIsNoHidrawNode) {
    auto connection = Connect(false);
    ASSERT_NE(connection, nullptr);
    HidInterfaceInfo info;

    EXPECT_FALSE(connection->GetInfo(&info));
}

TEST(HidrawConnectionAdoptTest, RefusesAnInvalidDescriptor) {
    EXPECT_EQ(HidrawConnection::Adopt(-1, false), nullptr);
}

}  // namespace
}  // namespace krm
