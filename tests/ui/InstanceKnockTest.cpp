// A second copy knocks at the first copy's door before it says "already running": the first one
// comes to the front, shown, restored and active. The door is a socket only its user can open.
#include <sys/stat.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "app/CUpdaterApp.h"
#include "framework/CDialog.h"
#include "framework/CInstanceKnock.h"
#include "framework/qt/CDialogFace.h"
#include "platform/CNamedMutex.h"
#include "tests/ui/UiFixture.h"

namespace krm::test {
namespace {

// The tests below compare English text, the box message and its OK button, so the locale is pinned
// for each of them. The last argument of setenv overwrites a value inherited from the shell.
class InstanceKnockTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        UiFixture::TearDown();
    }
};

TEST_F(InstanceKnockTest, SecondCopyKnocksAtADoorOnlyItsUserCanOpen) {
    CNamedMutex first;
    // The test itself plays the first copy: it takes the mutex and listens, so the real
    // CUpdaterApp further down is the one that finds the name in use.
    ASSERT_EQ(first.Create(CUpdaterApp::kMutexName), CNamedMutex::Result::kCreated);
    int knocks = 0;
    CInstanceKnock door([&knocks] { ++knocks; });
    ASSERT_TRUE(door.Listen(CUpdaterApp::kMutexName));
    struct stat status {};
    ASSERT_EQ(stat(CInstanceKnock::ServerName(CUpdaterApp::kMutexName).c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 077 covers all rights of group and others: a mode of 0700 leaves 0, while 0755
    // would leave 055 and fail.
    EXPECT_EQ(status.st_mode & 077, 0u);

    ModalDriver::BoxSeen box;
    // Queued before Run, because Run does not return until the box has been answered.
    modals.Then(ModalDriver::RecordBox(&box, "OK"));
    {
        CUpdaterApp second;
        EXPECT_EQ(second.Run(), CWinApp::kNotRunExitCode);
    }
    EXPECT_EQ(box.text, "KRM-2468 FW-Updater is already running.");
    EXPECT_TRUE(WaitFor([&knocks] { return knocks == 1; }));
}

TEST_F(InstanceKnockTest, FirstCopyComesToTheFrontWhenKnockedAt) {
    modals.Then(ModalDriver::AcceptLicence());
    CUpdaterApp first;
    QWidget otherProgram;
    bool tried = false;
    bool knocked = false;
    bool inFront = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CDialog* main = first.mainWindow;
        if (tried || main == nullptr || !main->HasWindow() ||
            !CDialogFace::Widget(*main)->isVisible()) {
            return;
        }
        // Set before the waits below, since the 10 ms timer may fire again while they run and must
        // not start a second attempt.
        tried = true;
        QWidget* window = CDialogFace::Widget(*main);
        window->showMinimized();
        otherProgram.show();
        otherProgram.activateWindow();
        // Without the other window active first, the check after the knock could pass with the
        // knock doing nothing.
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &otherProgram; }));
        knocked = CInstanceKnock::Knock(CUpdaterApp::kMutexName);
        inFront = WaitFor([window] {
            return window->isVisible() && !window->isMinimized() &&
                   QApplication::activeWindow() == window;
        });
        CWinApp::PostQuitMessage(2);
    });
    poll.start(10);
    EXPECT_EQ(first.Run(), 2);
    EXPECT_TRUE(knocked);
    EXPECT_TRUE(inFront);
}

// With no listener under the name, Knock reports false.
TEST(InstanceKnockAloneTest, NobodyToKnockAt) {
    EXPECT_FALSE(CInstanceKnock::Knock("KRM-NOBODY-LISTENS"));
}

}  // namespace
}  // namespace krm::test
