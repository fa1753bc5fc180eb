// A whole update from the window on the emulated KRM-2468, with the clock sped up: Start, the
// question when nothing is out of date, the progress window, the device's restarts, the result,
// and the closing rules while the update runs.
#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "emulator/CDeviceModel.h"
#include "firmware/ComponentKind.h"
#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CPostedMessageEvent.h"
#include "platform/Clock.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/DeviceMode.h"

namespace krm::test {
namespace {

// Every progress value posted to any window, in order.
class ProgressRecorder : public QObject {
  public:
    ProgressRecorder() { qApp->installEventFilter(this); }
    ~ProgressRecorder() override { qApp->removeEventFilter(this); }
    const std::vector<int>& Values() const { return values_; }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == CPostedMessageEvent::EventType()) {
            const Message& message = static_cast<CPostedMessageEvent*>(event)->Payload();
            if (message.id == CFirmUpProgressDlg::kProgressMessage) {
                values_.push_back(static_cast<int>(message.wParam));
            }
        }
        return false;
    }

  private:
    std::vector<int> values_;
};

class UpdateRunTest : public UiFixture {
  protected:
    static void Click(CDialog& dialog, int id) { dialog.ClickDlgItem(id); }
    static bool StatusIs(const CMainDlg& dialog, int id) { return dialog.StatusId() == id; }
    // The window on the device, once it has read the device's versions and asks for Start. The
    // reads run on the clock at real speed: each waits for its answer up to the command's 5 s,
    // a quarter of a real second at 20 times, which a loaded machine can let run out; the late
    // answer is then taken for the next read's (same command, same length), and an up-to-date
    // device reads as out of date. The update's own pauses run fast again.
    std::unique_ptr<CUpdaterDlg> OpenOnReadDevice() {
        Clock::SetSpeedup(1);
        auto dialog = OpenMainDialog();
        EXPECT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
        Clock::SetSpeedup(SpedUpClock::kSpeedup);
        return dialog;
    }
    static std::string StepOf(const CMainDlg& dialog) {
        return TextOf(dialog.ProgressDialog(), CFirmUpProgressDlg::kStepText);
    }
    // The close box (or Alt+F4), Esc and Enter on both windows while the update runs: none may
    // end anything.
    static void TryToClose(CMainDlg& dialog) {
        QWidget* progress = CDialogFace::Widget(dialog.ProgressDialog());
        ASSERT_NE(progress, nullptr);
        for (QWidget* window : std::array<QWidget*, 2>{CDialogFace::Widget(dialog), progress}) {
            EXPECT_FALSE(UserInput::RequestClose(window));
            UserInput::PressKeyIn(window, Qt::Key_Escape);
            UserInput::PressKeyIn(window, Qt::Key_Return);
        }
    }
};

TEST_F(UpdateRunTest, OutOfDateDeviceIsUpdatedWithoutAQuestionAndShowsTheNewVersion) {
    ProgressRecorder progress;
    inhibitSource.refuse = false;
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_TRUE(inhibitSource.calls.empty());

    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    EXPECT_TRUE(dialog->HoldsSleepInhibitor());
    ASSERT_EQ(inhibitSource.calls.size(), 1);
    EXPECT_EQ(inhibitSource.calls[0],
              "sleep:shutdown:idle:handle-lid-switch|KRM-2468 FW-Updater|Writing firmware into the "
              "KRM-2468");
    EXPECT_FALSE(inhibitSource.AllReleased());
    EXPECT_EQ(modals.Seen(), 1) << "a question was asked";
    EXPECT_TRUE(dialog->ProgressDialog().HasWindow());
    EXPECT_FALSE(dialog->IsWindowEnabled());
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine), "Updating...");
    EXPECT_FALSE(ShowsWarning(*dialog, CMainDlg::kStatusLine));

    ASSERT_TRUE(WaitFor([&] { return lastMode.load() == kModeUpdate; }));
    TryToClose(*dialog);
    EXPECT_EQ(NextQuitCode(100), kNoQuit);
    EXPECT_EQ(dialog->State(), CMainDlg::Updating);

    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 60000));
    EXPECT_FALSE(dialog->HoldsSleepInhibitor());
    EXPECT_TRUE(inhibitSource.AllReleased());
    EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
    EXPECT_TRUE(dialog->IsWindowEnabled());
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine), "Firmware has been updated.");
    EXPECT_FALSE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCloseButton), "Close");
    EXPECT_TRUE((dialog->GetFocusedDlgItem() == CMainDlg::kCloseButton));
    EXPECT_FALSE(dialog->IsDlgItemEnabled(CMainDlg::kStartButton));
    EXPECT_FALSE(dialog->IsDlgItemEnabled(CMainDlg::kUpdatedVersionBox));

    ASSERT_FALSE(progress.Values().empty());
    EXPECT_EQ(progress.Values().back(), 100);
    for (size_t i = 1; i < progress.Values().size(); ++i) {
        ASSERT_GE(progress.Values()[i], progress.Values()[i - 1]) << "progress fell at " << i;
    }
    // Both components: the second half of the bar belongs to the second one.
    EXPECT_TRUE(std::any_of(progress.Values().begin(), progress.Values().end(),
                            [](int value) { return value > 50 && value < 100; }));

    ASSERT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.13"; }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine), "Firmware has been updated.");
    Click(*dialog, CMainDlg::kCloseButton);
    EXPECT_EQ(NextQuitCode(), 2);
    CloseMainDialog(dialog);
}

// Another program takes the device after Start's checks, while the question is open: the update
// thread sends nothing, and the window goes back to waiting until that program has finished.
TEST_F(UpdateRunTest, DeviceTakenByAnotherProgramAtStartGetsNothingAndTheWindowWaits) {
    inhibitSource.refuse = false;
    PlugDevice("uamc=3.13,fwup=3.13");
    auto dialog = OpenOnReadDevice();
    ASSERT_EQ(dialog->StatusId(), 4000);
    // The window hears of it only once it handles its messages again, after the click.
    std::unique_ptr<LockHolderProcess> other;
    modals.Then([&](QWidget* question) {
        other = std::make_unique<LockHolderProcess>(Device().Place());
        ModalDriver::ClickButtonWithText("OK")(question);
    });
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_TRUE(other && other->Holds()) << (other ? other->Answer() : "no question was asked");
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);

    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Ready; }));
    EXPECT_EQ(dialog->StatusId(), CMainDlg::kDeviceBusyText);
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_FALSE(dialog->IsDlgItemEnabled(CMainDlg::kStartButton));
    EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
    EXPECT_TRUE(dialog->IsWindowEnabled());
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCloseButton), "Cancel");
    EXPECT_TRUE(inhibitSource.AllReleased());
    EXPECT_TRUE(Device().WithModel([](CDeviceModel& model) {
        return model.IsOnBus() && model.Mode() == ModelMode::Normal &&
               model.StoredImage(kKindUamc).empty();
    })) << "the device was restarted or written";

    other.reset();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_TRUE(dialog->IsDlgItemEnabled(CMainDlg::kStartButton));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.13");
    CloseMainDialog(dialog);
}

TEST_F(UpdateRunTest, NoUpdateNeededAnsweredWithCancelChangesNothing) {
    PlugDevice("uamc=3.13,fwup=3.13");
    auto dialog = OpenOnReadDevice();
    ASSERT_EQ(dialog->StatusId(), 4000);
    ModalDriver::BoxSeen question;
    modals.Then(ModalDriver::RecordBox(&question, "Cancel"));
    Click(*dialog, CMainDlg::kStartButton);
    EXPECT_EQ(question.text, "No update needed. \n\nStart update?");
    EXPECT_EQ(question.caption, "KRM-2468 FW-Updater");
    EXPECT_FALSE(question.errorIcon);
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
    EXPECT_EQ(dialog->StatusId(), 4000);
    EXPECT_TRUE(dialog->IsDlgItemEnabled(CMainDlg::kStartButton));
    CloseMainDialog(dialog);
}

TEST_F(UpdateRunTest, DeviceGoneWhenTheQuestionIsAnsweredStartsNothing) {
    PlugDevice("uamc=3.13,fwup=3.13");
    auto dialog = OpenOnReadDevice();
    ASSERT_EQ(dialog->StatusId(), 4000);
    modals.Then([this](QWidget* box) {
        UnplugDevice();
        ASSERT_TRUE(WaitFor([] { return lastMode.load() == kModeNoDevice; }));
        ModalDriver::ClickButtonWithText("OK")(box);
    });
    Click(*dialog, CMainDlg::kStartButton);
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
    CloseMainDialog(dialog);
}

TEST_F(UpdateRunTest, DeviceThatMayNotBeOpenedInUpdateModeEndsTheUpdateWithTheFix) {
    PlugDevice("uamc=3.12,fwup=3.12");
    RefuseUpdateModeOpens();
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), CMainDlg::kUpdateModeDeniedText);
    EXPECT_NE(TextOf(*dialog, CMainDlg::kStatusLine).find("70-krm2468.rules"), std::string::npos);
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    CloseMainDialog(dialog);
}

// Two minutes of waiting for a device that comes back from its restart in normal mode, not in
// update mode: the step says what is awaited, and its time moves on by itself.
TEST_F(UpdateRunTest, StepTimeMovesWhileTheDeviceDoesNotComeBackAfterTheRestart) {
    PlugDevice("uamc=3.12,fwup=3.12,no-update-mode=1");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);

    const QRegularExpression restarting(
        QStringLiteral(R"(^Restarting the KRM-2468 into update mode \((\d+):(\d\d)\)$)"));
    std::vector<int> secondsShown;
    const bool advanced = WaitFor([&] {
        const QRegularExpressionMatch shown =
            restarting.match(QString::fromStdString(StepOf(*dialog)));
        if (shown.hasMatch()) {
            const int seconds = shown.captured(1).toInt() * 60 + shown.captured(2).toInt();
            if (secondsShown.empty() || secondsShown.back() != seconds) {
                secondsShown.push_back(seconds);
            }
        }
        return secondsShown.size() >= 4;
    });
    EXPECT_TRUE(advanced) << StepOf(*dialog);
    EXPECT_TRUE(std::is_sorted(secondsShown.begin(), secondsShown.end()));
    EXPECT_EQ(dialog->ProgressDialog().ProgressPosition(), 0);
    EXPECT_FALSE(lastMode.load() == kModeUpdate) << "the device came back";

    // The rest of the two minutes, faster.
    Clock::SetSpeedup(200);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 60000));
    EXPECT_EQ(dialog->StatusId(), 4006);
    CloseMainDialog(dialog);
}

// The carried package's components through the window: the line names the one being written,
// and once the rate is known, the time left.
TEST_F(UpdateRunTest, StepNamesTheComponentBeingWrittenAndTheTimeLeft) {
    // Full-speed USB timing: writing UAMC takes long enough for an estimate.
    PlugDevice("uamc=3.12,fwup=3.12,report-ms=1");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    const QRegularExpression withTimeLeft(
        QStringLiteral(R"(^Writing (UAMC|FWUP) \(\d+:\d\d\), about \d+:\d\d left$)"));
    EXPECT_TRUE(WaitFor(
        [&] { return withTimeLeft.match(QString::fromStdString(StepOf(*dialog))).hasMatch(); },
        60000))
        << StepOf(*dialog);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), 4005);
    CloseMainDialog(dialog);
}

// The window closed while the update writes (the application ending under it): the update thread
// runs to its end on the link it has, so the device is told to leave update mode and comes back
// with the new firmware. A link closed under it leaves the device in its loader.
TEST_F(UpdateRunTest, ClosingDuringAnUpdateClosesTheLinkOnlyAfterTheUpdateThreadHasEnded) {
    // Full-speed USB timing: the writing lasts long past the moment the window closes.
    PlugDevice("uamc=3.12,fwup=3.12,report-ms=1");
    auto dialog = OpenOnReadDevice();
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    ASSERT_TRUE(WaitFor([&] { return StepOf(*dialog).starts_with("Writing UAMC"); }, 60000))
        << StepOf(*dialog);

    CloseMainDialog(dialog);

    const auto backWithNewFirmware = [&] {
        return Device().WithModel([](CDeviceModel& model) {
            return model.IsOnBus() && model.Mode() == ModelMode::Normal &&
                   model.Version(kKindUamc) == "3.13" && model.Version(kKindFwup) == "3.13";
        });
    };
    EXPECT_TRUE(WaitFor(backWithNewFirmware, 60000)) << "the device was left in its loader";
}

// A node that has just appeared may be the root's for a moment, until udev applies the rule: a
// probe that meets it then must not make a later, unrelated failure read as the missing rule.
TEST_F(UpdateRunTest, UpdateModeRefusedForAMomentDoesNotNameTheRuleForAnotherFailure) {
    PlugDevice("uamc=3.12,fwup=3.12,nak=0x0901@1+");
    RefuseUpdateModeOpens(3);
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), 4006);
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine).find("70-krm2468.rules"), std::string::npos);
    CloseMainDialog(dialog);
}

// The window gone while the update runs (the session ends, the program is told to quit): the
// update ends first, and only then do the link and the package's data go. Closing the link under
// it would leave the device in its loader with half an image.
TEST_F(UpdateRunTest, DestroyingTheWindowDuringTheUpdateLetsTheUpdateEndFirst) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    ASSERT_TRUE(WaitFor([&] { return lastMode.load() == kModeUpdate; }));
    dialog.reset();
    const auto versions = Device().WithModel([](CDeviceModel& model) {
        return std::vector<std::string>{model.Version(kKindUamc), model.Version(kKindFwup)};
    });
    EXPECT_EQ(versions, (std::vector<std::string>{"3.13", "3.13"}));
}

struct RunCase {
    const char* name;
    const char* settings;
    bool question;  // "No update needed" is asked (and answered with OK)
    int status;     // the status line afterwards
    const char* versionsBefore;
};

class UpdateOutcomeTest : public UpdateRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(UpdateOutcomeTest, EndsWithItsResultAndClosesWithExitCodeTwo) {
    const RunCase& run = GetParam();
    PlugDevice(run.settings);
    auto dialog = OpenOnReadDevice();
    ASSERT_EQ(dialog->StatusId(), 4000);
    EXPECT_EQ(dialog->DeviceVersions()[kKindUamc], run.versionsBefore)
        << "read: " << ::testing::PrintToString(dialog->DeviceVersions());
    if (run.question) {
        modals.Then(ModalDriver::ClickButtonWithText("OK"));
    }
    Click(*dialog, CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    // No logind here: the lock was asked for, refused, and the update goes on without it.
    EXPECT_EQ(inhibitSource.calls.size(), 1);
    EXPECT_FALSE(dialog->HoldsSleepInhibitor());
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), run.status);
    EXPECT_EQ(ShowsWarning(*dialog, CMainDlg::kStatusLine), run.status == 4006);
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCloseButton), "Close");
    UserInput::PressKey(Qt::Key_Escape);
    EXPECT_EQ(NextQuitCode(), 2);
    CloseMainDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UpdateOutcomeTest,
    ::testing::Values(
        RunCase{"UpToDateAnsweredOk", "uamc=3.13,fwup=3.13", true, 4005, "3.13"},
        RunCase{"AlreadyInUpdateMode", "mode=update", false, 4005, "---"},
        RunCase{"UnpluggedAtBlockFive", "uamc=3.12,unplug=block:5", false, 4006, "3.12"},
        RunCase{"LastBlockRefused", "uamc=3.12,last-block-result=3", false, 4006, "3.12"},
        // Written, but not confirmed: left in update mode, or the old versions read back.
        RunCase{"StaysInUpdateMode", "uamc=3.12,nak=0x0001@2", false, 4006, "3.12"},
        RunCase{"KeepsOldFirmware", "uamc=3.12,keep-old=1", false, 4006, "3.12"}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return param.param.name; });

}  // namespace
}  // namespace krm::test
