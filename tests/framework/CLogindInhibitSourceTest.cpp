// The sleep inhibitor asking logind over D-Bus, on a private bus where a stand-in holds logind's
// name: the window's thread never waits for the answer, a lock that comes is kept until Release,
// and one that comes after Release is closed as it arrives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/CSleepInhibitor.h"
#include "framework/linux/CLogindInhibitSource.h"
#include "platform/Clock.h"
#include "tests/framework/LogindStandIn.h"
#include "tests/framework/PrivateBus.h"

namespace krm::test {
namespace {

const QString kHost = QStringLiteral("krm-inhibit-host");
const QString kLogind = QStringLiteral("krm-inhibit-logind");
const std::string kWho = "KRM-2468 FW-Updater";
const std::string kWhy = "Writing firmware into the KRM-2468";

class LogindInhibitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.Address().isEmpty()) << "dbus-daemon (package dbus-daemon) did not start";
        const QDBusConnection host = QDBusConnection::connectToBus(bus_.Address(), kHost);
        const QDBusConnection logind = QDBusConnection::connectToBus(bus_.Address(), kLogind);
        ASSERT_TRUE(host.isConnected());
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind_.Register(logind));
        source_ = std::make_unique<CLogindInhibitSource>(host);
        CSleepInhibitor::InstallSource(source_.get());
    }

    void TearDown() override {
        CSleepInhibitor::InstallSource(nullptr);
        source_.reset();
        QDBusConnection::disconnectFromBus(kHost);
        QDBusConnection::disconnectFromBus(kLogind);
        Clock::SetSpeedup(1);
    }

    // Runs this thread's event loop until `done` holds; false if it never does.
    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    PrivateBus bus_;
    LogindStandIn logind_;
    std::unique_ptr<CLogindInhibitSource> source_;
};

TEST_F(LogindInhibitTest, SilentLogindLeavesTheThreadFreeWhileTheCallIsOut) {
    CSleepInhibitor inhibitor;
    inhibitor.Acquire(kWho, kWhy);
    EXPECT_TRUE(inhibitor.Asking());
    EXPECT_FALSE(inhibitor.Held());

    // An event posted after the call is handled while logind still holds the call unanswered.
    bool posted = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&posted] { posted = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return posted && logind_.Unanswered() == 1; }));
    EXPECT_TRUE(inhibitor.Asking());
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_EQ(logind_.Calls().size(), 1);
}

TEST_F(LogindInhibitTest, LockIsKeptUntilRelease) {
    logind_.AnswerAtOnce(true);
    CSleepInhibitor inhibitor;
    inhibitor.Acquire(kWho, kWhy);
    ASSERT_TRUE(WaitFor([&] { return inhibitor.Held(); }));
    EXPECT_FALSE(inhibitor.Asking());
    ASSERT_EQ(logind_.Calls().size(), 1);
    EXPECT_EQ(
        logind_.Calls()[0],
        (QVariantList{QString::fromLatin1(CSleepInhibitor::kWhat), QString::fromStdString(kWho),
                      QString::fromStdString(kWhy), QStringLiteral("block")}));

    // The answer itself is gone; the lock lives on in the inhibitor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(logind_.LocksOpen(), 1);
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_TRUE(WaitFor([&] { return logind_.LocksOpen() == 0; }));
}

struct LateCase {
    const char* name;
    bool inhibitorGone;  // the window went away, rather than only the update ending
};

class LateLogindAnswer : public LogindInhibitTest,
                         public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateLogindAnswer, LockThatComesAfterReleaseIsClosedAsItArrives) {
    std::optional<CSleepInhibitor> inhibitor(std::in_place);
    inhibitor->Acquire(kWho, kWhy);
    ASSERT_TRUE(WaitFor([&] { return logind_.Unanswered() == 1; }));
    if (GetParam().inhibitorGone) {
        inhibitor.reset();
    } else {
        inhibitor->Release();
        EXPECT_FALSE(inhibitor->Asking());
    }

    logind_.AnswerHeld();
    ASSERT_EQ(logind_.LocksHandedOut(), 1);
    EXPECT_TRUE(WaitFor([&] { return logind_.LocksOpen() == 0; })) << "the late lock is held";
    if (inhibitor) {
        EXPECT_FALSE(inhibitor->Held());
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, LateLogindAnswer,
                         ::testing::Values(LateCase{"AfterRelease", false},
                                           LateCase{"AfterTheInhibitorWentAway", true}),
                         [](const ::testing::TestParamInfo<LateCase>& tested) {
                             return std::string(tested.param.name);
                         });

// The time-out is on the platform clock, so the sped-up clock shortens it.
TEST_F(LogindInhibitTest, NoAnswerWithinTheTimeOutCountsAsRefused) {
    Clock::SetSpeedup(1000);
    CSleepInhibitor inhibitor;
    inhibitor.Acquire(kWho, kWhy);
    ASSERT_TRUE(WaitFor([&] { return !inhibitor.Asking(); }));
    EXPECT_FALSE(inhibitor.Held());

    // An answer after the time-out is dropped, and its lock with it.
    ASSERT_TRUE(WaitFor([&] { return logind_.Unanswered() == 1; }));
    logind_.AnswerHeld();
    ASSERT_EQ(logind_.LocksHandedOut(), 1);
    EXPECT_TRUE(WaitFor([&] { return logind_.LocksOpen() == 0; }));
    EXPECT_FALSE(inhibitor.Held());
}

}  // namespace
}  // namespace krm::test
