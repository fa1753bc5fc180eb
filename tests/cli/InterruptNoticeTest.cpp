/*
 * Sends the test process real SIGINT signals while an InterruptNotice is alive, and checks the
 * warning it writes, the death by the second signal and the handler that is back afterwards. The
 * fixture opens a pipe for each test: the notice gets the write end, ReadWarning drains the read
 * end. Each notice lives in its own inner scope, so its destructor has run before the checks that
 * follow.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "cli/InterruptNotice.h"

namespace krm::test {
namespace {

// A pipe the warning is written to.
class InterruptNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
    }

    std::string ReadWarning() const {
        char text[512];
        // Blocks while the pipe is empty, because the write end stays open until TearDown; call it
        // only after a signal was raised.
        const ssize_t got = read(fds[0], text, sizeof text);
        return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
    }

    int fds[2] = {-1, -1};
};

// The first Ctrl+C during a write warns and the program goes on.
TEST_F(InterruptNoticeTest, FirstInterruptWarnsAndTheProgramGoesOn) {
    {
        const InterruptNotice notice(fds[1]);
        ASSERT_EQ(std::raise(SIGINT), 0);
    }
    const std::string warning = ReadWarning();
    EXPECT_NE(warning.find("without working firmware"), std::string::npos) << warning;
    EXPECT_NE(warning.find("the update goes on"), std::string::npos) << warning;
}

TEST_F(InterruptNoticeTest, PreviousHandlingComesBackAfterwards) {
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
    { const InterruptNotice notice(fds[1]); }
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

using InterruptNoticeDeathTest = InterruptNoticeTest;

TEST_F(InterruptNoticeDeathTest, SecondInterruptEndsTheProgram) {
    // This style runs the test binary again for the child, so SetUp opens a new pipe there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const InterruptNotice notice(fds[1]);
            std::raise(SIGINT);
            std::raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace krm::test
