#include "tests/ui/UiFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "framework/CMessageBox.h"
#include "framework/FontWeight.h"
#include "framework/qt/CDialogFace.h"
#include "tests/workers/SpedUpClockTest.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"
#include "ui/StartCheck.h"
#include "workers/DeviceMode.h"

namespace krm::test {

void UiFixture::SetUp() {
    // A quit request left over from an earlier test ends here, where no loop runs.
    QCoreApplication::processEvents();
    SpedUpClock::Begin();
    CAppFacts::Current() = CAppFacts{};
    SetLanguage(0);
    rig_ = std::make_unique<EmulatedDeviceRig>();
    rig_->Install();
    CSleepInhibitor::InstallSource(&inhibitSource);
    // No battery, whatever the machine running the tests has: Start's checks stay quiet unless a
    // test gives them something to find.
    PreflightSetup quiet = PreflightSetup::System();
    quiet.powerSupplyRoot = "/nonexistent/power_supply";
    StartCheck::InstallSetup(&quiet);
}

void UiFixture::TearDown() {
    StartCheck::InstallSetup(nullptr);
    CSleepInhibitor::InstallSource(nullptr);
    rig_.reset();
    QCoreApplication::processEvents();
    SpedUpClock::End();
    EXPECT_EQ(modals.Pending(), 0u) << "a modal window the test expected never opened";
}

UiFixture::FakeInhibitSource::~FakeInhibitSource() {
    for (const int fd : readEnds_) {
        ::close(fd);
    }
}

void UiFixture::FakeInhibitSource::Inhibit(const std::string& what, const std::string& who,
                                           const std::string& why, Granted granted) {
    calls.push_back(what + '|' + who + '|' + why);
    int ends[2] = {-1, -1};
    if (refuse || ::pipe2(ends, O_CLOEXEC) != 0) {
        granted(-1);
        return;
    }
    readEnds_.push_back(ends[0]);
    granted(ends[1]);
}

void UiFixture::FakeInhibitSource::Release(int lock) {
    ::close(lock);
}

bool UiFixture::FakeInhibitSource::AllReleased() const {
    for (const int fd : readEnds_) {
        pollfd check{fd, POLLIN, 0};
        if (::poll(&check, 1, 0) != 1 || (check.revents & POLLHUP) == 0) {
            return false;
        }
    }
    return true;
}

// As the application does when it has chosen the language: the message boxes' buttons follow.
void UiFixture::SetLanguage(int languageIndex) {
    CAppFacts::Current().languageIndex = languageIndex;
    CMessageBox::SetButtonTexts(LoadText(599), LoadText(601));
}

void UiFixture::PlugDevice(const std::string& settings) {
    ASSERT_TRUE(rig_->Plug(settings)) << settings;
}

void UiFixture::UnplugDevice() {
    ASSERT_TRUE(rig_->Configured());
    rig_->Device().Unplug();
}

void UiFixture::SetDeviceOpenable(bool openable) {
    ASSERT_TRUE(rig_->Configured());
    rig_->Bus().SetOpenable(rig_->Device().Path(), openable);
}

void UiFixture::RefuseUpdateModeOpens(int count) {
    rig_->RefuseUpdateModeOpens(count);
}

bool UiFixture::WaitFor(const std::function<bool()>& done, int realMs) {
    return QTest::qWaitFor(done, realMs);
}

// The application's own loop, as the program runs it: a quit request ends every loop that runs
// and keeps later ones from starting until the application loop has returned.
int UiFixture::NextQuitCode(int realMs) {
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(kNoQuit); });
    timeout.start(realMs);
    return QApplication::exec();
}

std::string UiFixture::TextOf(const CDialog& dialog, int id) {
    return dialog.GetDlgItemText(id);
}

bool UiFixture::ShowsWarning(const CDialog& dialog, int id) {
    constexpr int kWarningRaise = 300;
    const QWidget* control = CDialogFace::Control(dialog, id);
    const int dialogWeight = CDialogFace::Widget(dialog)->font().weight();
    return control != nullptr &&
           control->palette().color(QPalette::WindowText) == QColor(255, 0, 0) &&
           dialogWeight == FontWeight::kNormal &&
           dialog.GetDlgItemFontWeight(id) == dialogWeight + kWarningRaise;
}

}  // namespace krm::test
