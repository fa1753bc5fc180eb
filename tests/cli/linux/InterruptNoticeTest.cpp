/*
 * Checks how a scoped InterruptNotice changes what SIGINT, SIGTERM and SIGHUP do to the process.
 * The tests raise signals in their own process while a notice is alive and read its warning back
 * through a pipe, or compare the signal's handling before, during and after the notice. Sequences
 * that may end the process run as death tests, in a child.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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

    // The write end is still open here, so an empty pipe makes this read wait instead of reporting
    // end of file; call it only after a signal was raised under a notice.
    std::string ReadWarning() const {
        char text[512];
        const ssize_t got = read(fds[0], text, sizeof text);
        return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
    }

    int fds[2] = {-1, -1};
};

class FirstSignalTest : public InterruptNoticeTest, public ::testing::WithParamInterface<int> {};

// The first Ctrl+C, SIGTERM or hangup during a write warns and the program goes on.
TEST_P(FirstSignalTest, WarnsAndTheProgramGoesOn) {
    {
        const InterruptNotice notice(fds[1]);
        // raise returns only after the handler has run, so the warning is in the pipe before the
        // notice goes out of scope.
        ASSERT_EQ(std::raise(GetParam()), 0);
    }
    const std::string warning = ReadWarning();
    EXPECT_NE(warning.find("without working firmware"), std::string::npos) << warning;
    EXPECT_NE(warning.find("the update goes on"), std::string::npos) << warning;
}

TEST_P(FirstSignalTest, PreviousHandlingComesBackAfterwards) {
    struct sigaction before {};
    ASSERT_EQ(sigaction(GetParam(), nullptr, &before), 0);
    { const InterruptNotice notice(fds[1]); }
    struct sigaction after {};
    ASSERT_EQ(sigaction(GetParam(), nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A program started to ignore a signal (a background job ignores Ctrl+C, nohup hangups) keeps
// ignoring it.
TEST_P(FirstSignalTest, AnIgnoredSignalStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // The old handling is kept and put back below, or the next tests in this process would start
    // with the signal ignored.
    ASSERT_EQ(sigaction(GetParam(), &ignore, &before), 0);
    struct sigaction during {};
    {
        const InterruptNotice notice(fds[1]);
        sigaction(GetParam(), nullptr, &during);
    }
    sigaction(GetParam(), &before, nullptr);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
}

// Test names may hold only letters, digits and underscores; the texts strsignal gives for these
// three signals are single words.
INSTANTIATE_TEST_SUITE_P(Signals, FirstSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(strsignal(param.param)); });

struct SecondCase {
    const char* name;
    int first;
    int second;
    int endedBy;  // 0: the program goes on
};

class SecondSignalDeathTest : public InterruptNoticeTest,
                              public ::testing::WithParamInterface<SecondCase> {};

// After the warning the next Ctrl+C or SIGTERM ends the program; hangups never do.
TEST_P(SecondSignalDeathTest, EndsTheProgramUnlessItIsAHangup) {
    // In this style the child starts the test program afresh and runs this test up to the death
    // statement, instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SecondCase& c = GetParam();
    const auto twice = [&] {
        const InterruptNotice notice(fds[1]);
        std::raise(c.first);
        std::raise(c.second);
        // Reached only when neither signal ended the process, so exit code 0 stands for "the
        // program goes on".
        std::exit(0);
    };
    if (c.endedBy == 0) {
        EXPECT_EXIT(twice(), ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_EXIT(twice(), ::testing::KilledBySignal(c.endedBy), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SecondSignalDeathTest,
    ::testing::Values(SecondCase{"InterruptInterrupt", SIGINT, SIGINT, SIGINT},
                      SecondCase{"TerminateTerminate", SIGTERM, SIGTERM, SIGTERM},
                      SecondCase{"InterruptTerminate", SIGINT, SIGTERM, SIGTERM},
                      SecondCase{"TerminateInterrupt", SIGTERM, SIGINT, SIGINT},
                      SecondCase{"HangupHangup", SIGHUP, SIGHUP, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
