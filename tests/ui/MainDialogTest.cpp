// The main window from start-up to closing, on the in-process bus: the licence, the versions,
// device arrival and removal, the status line and the closing rules.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <functional>
#include <set>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "tests/support/CaseName.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"
#include "workers/DeviceMode.h"
#include "workers/WorkerMessages.h"

namespace krm::test {
namespace {

// Shared by the plain tests here and, as a base, by the parameterised suites. StatusIs compares
// the text id rather than the wording, so waiting for a state does not depend on the language
// shown.
class MainDialogTest : public UiFixture {
  protected:
    static QLabel* Label(const CDialog& dialog, int id) {
        return qobject_cast<QLabel*>(CDialogFace::Control(dialog, id));
    }
    // A missing control counts as disabled. EXPECT_TRUE on this therefore proves that the control
    // exists and is enabled, while EXPECT_FALSE alone does not prove that it exists.
    static bool IsEnabled(const CDialog& dialog, int id) {
        return CDialogFace::Control(dialog, id) != nullptr && dialog.IsDlgItemEnabled(id);
    }
    static bool StatusIs(const CMainDlg& dialog, int id) { return dialog.StatusId() == id; }
};

TEST_F(MainDialogTest, LicenceStartsDeclinedAndOkFollowsTheAcceptButton) {
    // Each flag starts at the opposite of what is expected, so the test fails if the licence never
    // appears and the callback never runs.
    bool checkedAtStart = false;
    bool okAtStart = true;
    bool okAfterAccept = false;
    bool okAfterDecline = true;
    auto dialog = OpenMainDialog([&](QWidget* licence) {
        auto* accept = licence->findChild<QAbstractButton*>(
            QString::fromStdString(CDialog::ControlName(1002)));
        auto* decline = licence->findChild<QAbstractButton*>(
            QString::fromStdString(CDialog::ControlName(1003)));
        auto* ok = licence->findChild<QAbstractButton*>(
            QString::fromStdString(CDialog::ControlName(IDOK)));
        checkedAtStart = decline->isChecked() && !accept->isChecked();
        okAtStart = ok->isEnabled();
        accept->click();
        okAfterAccept = ok->isEnabled();
        decline->click();
        okAfterDecline = ok->isEnabled();
        // Enter with OK disabled must not accept, nor click the focused Cancel.
        UserInput::PressKeyIn(licence, Qt::Key_Return);
        ASSERT_TRUE(licence->isVisible());
        // The licence must be accepted in the end, or the dialog would not reach the Ready state
        // checked below.
        accept->click();
        ok->click();
    });
    EXPECT_TRUE(checkedAtStart);
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okAfterAccept);
    EXPECT_FALSE(okAfterDecline);
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    CloseMainDialog(dialog);
}

// The action is run on the licence window once it is shown; the name becomes the last part of the
// test's name.
struct DeclineCase {
    const char* name;
    ModalDriver::Action decline;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from UiFixture.
class DeclineTest : public MainDialogTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(DeclineTest, DecliningEndsWithExitCodeTwoBeforeAnyDeviceIsLookedFor) {
    // A device is present from the start, so a watcher that ran would have a mode to report. That
    // gives the check for kModeUnknown below its meaning: the mode stayed unknown although there
    // was something to find.
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog(GetParam().decline);
    EXPECT_EQ(dialog->State(), CMainDlg::Closing);
    EXPECT_EQ(NextQuitCode(), 2);
    EXPECT_EQ(lastMode.load(), kModeUnknown) << "the watcher ran";
    EXPECT_FALSE(dialog->Slots()[kKindUamc].Present()) << "the package was read";
    CloseMainDialog(dialog);
}

// Finds the button by the object name that CDialog derives from its id. The result is null when
// the licence has no such button, and the caller below clicks it without a check.
QAbstractButton* LicenceButton(QWidget* licence, int id) {
    return licence->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(id)));
}

INSTANTIATE_TEST_SUITE_P(
    Licence, DeclineTest,
    ::testing::Values(DeclineCase{"Cancel", ModalDriver::ClickControl(IDCANCEL)},
                      DeclineCase{"Esc", ModalDriver::PressKey(Qt::Key_Escape)},
                      DeclineCase{"CloseBox",
                                  [](QWidget* licence) { UserInput::RequestClose(licence); }},
                      // Accept chosen but OK never pressed: Cancel still declines.
                      DeclineCase{"AcceptWithoutOk",
                                  [](QWidget* licence) {
                                      LicenceButton(licence, 1002)->click();
                                      LicenceButton(licence, IDCANCEL)->click();
                                  }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MainDialogTest, NoDeviceShowsTheConnectWarningAndTheCarriedVersion) {
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine), "Connect KRM-2468 to USB port.");
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_FALSE(IsEnabled(*dialog, CMainDlg::kStartButton));
    // Nothing is connected, so there is no current version to show, yet the updated version is
    // already filled in: 3.13 comes with the program, not from the device.
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "");
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.13");
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCloseButton), "Cancel");
    EXPECT_EQ(dialog->GetWindowText(), "KRM-2468 FW-Updater");
    // The template boxes are hidden behind their clones; only column 0 shows.
    EXPECT_FALSE(dialog->IsDlgItemVisible(CMainDlg::kCurrentVersionTemplate));
    EXPECT_TRUE(dialog->IsDlgItemVisible(CMainDlg::kCurrentVersionBox));
    EXPECT_FALSE(dialog->IsDlgItemVisible(1012));
    EXPECT_FALSE(dialog->IsDlgItemVisible(1022));
    CloseMainDialog(dialog);
}

TEST_F(MainDialogTest, DevicePluggedAndUnpluggedFollowsInTheWindow) {
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));

    PlugDevice("uamc=3.12,fwup=3.12");
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine),
              "After closing all applications using KRM-2468, press the \"Start\" button.");
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_TRUE(IsEnabled(*dialog, CMainDlg::kStartButton));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.12");
    // Read from the dialog because the window has one box for the current version and shows a
    // single number there; with both versions at 3.12 the box cannot tell which one it took.
    EXPECT_EQ(dialog->DeviceVersions()[kKindFwup], "3.12");

    UnplugDevice();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    EXPECT_FALSE(IsEnabled(*dialog, CMainDlg::kStartButton));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "");
    EXPECT_EQ(dialog->DeviceVersions()[kKindUamc], "");

    // Empty settings change nothing on the simulated device: it comes back with the 3.12 set at
    // the first plug, and the window has to read that again after having cleared it.
    PlugDevice("");
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.12");
    CloseMainDialog(dialog);
}

TEST_F(MainDialogTest, DeviceThisUserMayNotOpenIsNamedAndTheFlowResumesOnceItOpens) {
    PlugDevice("uamc=3.12,fwup=3.12");
    // Set before the window opens, so the first look at the device already fails. The status must
    // then differ from 4001, which would tell the user to connect a device that is connected.
    SetDeviceOpenable(false);
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, CMainDlg::kAccessDeniedText); }));
    EXPECT_NE(TextOf(*dialog, CMainDlg::kStatusLine).find("70-krm2468.rules"), std::string::npos);
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_FALSE(IsEnabled(*dialog, CMainDlg::kStartButton));

    // The device is not replugged here. The window has to notice by itself that opening now works,
    // and go on to the versions and the Start text.
    SetDeviceOpenable(true);
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.12");

    // Gone for good is "connect it" again, not a permission problem.
    UnplugDevice();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    CloseMainDialog(dialog);
}

// Another program updates the device: the window says so, sends it nothing and keeps Start
// disabled until that program has finished.
TEST_F(MainDialogTest, DeviceAnotherProgramUpdatesIsNamedAndStartWaitsUntilItIsFree) {
    PlugDevice("uamc=3.12,fwup=3.12");
    // The lock is taken before the window opens and held until reset() below. The assertion makes
    // sure it really is held; otherwise the busy text would never come, and the failure would
    // point at the window instead of the helper.
    auto other = std::make_unique<LockHolderProcess>(Device().Place());
    ASSERT_TRUE(other->Holds()) << other->Answer();
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, CMainDlg::kDeviceBusyText); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kStatusLine),
              "Another program is updating this KRM-2468. Wait until it has finished.");
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_FALSE(IsEnabled(*dialog, CMainDlg::kStartButton));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "");
    EXPECT_EQ(dialog->DeviceVersions()[kKindUamc], "") << "the versions were read";

    // Ending the holder frees the device without any unplugging, so the move from busy to 4000 has
    // to come from the window's own repeated looking.
    other.reset();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_TRUE(IsEnabled(*dialog, CMainDlg::kStartButton));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.12");
    CloseMainDialog(dialog);
}

TEST_F(MainDialogTest, QuickReplugIsFollowedWithTheNewDevicesVersions) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    UnplugDevice();
    // The version changes while the device is away, so 3.10 can only reach the window by a fresh
    // read after the replug.
    Device().WithModel([](CDeviceModel& model) {
        model.SetVersion(kKindUamc, "3.10");
        return 0;
    });
    PlugDevice("");
    // Waits for the version and not for the status: 4000 was already showing before the unplug, so
    // a wait for it could succeed at once on the old device's state.
    ASSERT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.10"; }));
    EXPECT_EQ(dialog->StatusId(), 4000);
    EXPECT_TRUE(IsEnabled(*dialog, CMainDlg::kStartButton));
    CloseMainDialog(dialog);
}

// Pairs the settings given to PlugDevice with the text expected in the current version box.
struct ShownVersionCase {
    const char* settings;
    const char* shown;
};

class ShownVersionTest : public MainDialogTest,
                         public ::testing::WithParamInterface<ShownVersionCase> {};

// The carried version is 3.13. With uamc=3.13 and fwup=3.10, uamc already matches it and fwup
// differs, so the box shows 3.10. With uamc=3.11 and fwup=3.13, uamc does not match, so 3.11 is
// shown whatever fwup says. When both are 3.13 the box shows 3.13.
TEST_P(ShownVersionTest, CurrentBoxShowsUamcUnlessItMatchesAndFwupDiffers) {
    PlugDevice(GetParam().settings);
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), GetParam().shown);
    CloseMainDialog(dialog);
}

// The two "---" rows have no version to show: a device in update mode, even with uamc=3.12 set,
// and one whose version read fails. Both still reach status 4000. The names go through CaseName
// because gtest does not accept characters such as "=" and "." in them.
INSTANTIATE_TEST_SUITE_P(Versions, ShownVersionTest,
                         ::testing::Values(ShownVersionCase{"uamc=3.12,fwup=3.12", "3.12"},
                                           ShownVersionCase{"uamc=3.13,fwup=3.12", "3.12"},
                                           ShownVersionCase{"uamc=3.13,fwup=3.10", "3.10"},
                                           ShownVersionCase{"uamc=3.13,fwup=3.13", "3.13"},
                                           ShownVersionCase{"uamc=3.11,fwup=3.13", "3.11"},
                                           ShownVersionCase{"mode=update,uamc=3.12", "---"},
                                           ShownVersionCase{"versions-fail=1", "---"}),
                         [](const auto& param) { return CaseName(param.param.settings); });

// Cancel is the default button and takes the focus when the device is reported: Enter would click
// it and end the program, on it or on any control Tab reaches.
TEST_F(MainDialogTest, EscClosesWithExitCodeTwoAndEnterDoesNothingInReady) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    // The loop must begin on Cancel, the control where Enter would do harm. The focus may arrive
    // later than the status text, so it is waited for separately.
    ASSERT_TRUE(WaitFor(
        [&] {
            return QApplication::focusWidget() ==
                   CDialogFace::Control(*dialog, CMainDlg::kCloseButton);
        },
        2000));
    std::set<QWidget*> focused;
    for (int tabs = 0; tabs < 4; ++tabs) {
        focused.insert(QApplication::focusWidget());
        UserInput::PressKey(Qt::Key_Return);
        // Reaching kNoQuit means waiting out the limit, so a short one is passed; this runs once
        // for each of the four stops.
        EXPECT_EQ(NextQuitCode(300), kNoQuit)
            << "Enter on " << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(dialog->State(), CMainDlg::Ready);
        UserInput::PressKey(Qt::Key_Tab);
    }
    // Shows that Tab really moved the focus. Had it stayed on Cancel, the loop would have pressed
    // Enter four times on the same button and still passed.
    EXPECT_TRUE(focused.contains(CDialogFace::Control(*dialog, CMainDlg::kStartButton)));
    // Also the counter-check for the loop: a key press does arrive and a quit code is seen, so the
    // silence after Enter was not a dead keyboard.
    UserInput::PressKey(Qt::Key_Escape);
    EXPECT_EQ(NextQuitCode(), 2);
    EXPECT_EQ(dialog->State(), CMainDlg::Closing);
    CloseMainDialog(dialog);
}

// One way for the user to close the main window, run on the open dialog.
struct CloseCase {
    const char* name;
    std::function<void(CMainDlg& dialog)> close;
};

class CloseTest : public MainDialogTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing only asks the program to end: the quit code is posted while the window is still visible,
// and the test takes the window down itself afterwards.
TEST_P(CloseTest, EndsWithExitCodeTwo) {
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    GetParam().close(*dialog);
    EXPECT_EQ(NextQuitCode(), 2);
    EXPECT_TRUE(CDialogFace::Widget(*dialog)->isVisible())
        << "the window stays until the program ends";
    CloseMainDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Window, CloseTest,
                         ::testing::Values(CloseCase{"CancelButton",
                                                     [](CMainDlg& dialog) {
                                                         dialog.ClickDlgItem(
                                                             CMainDlg::kCloseButton);
                                                     }},
                                           CloseCase{"CloseBox",
                                                     [](CMainDlg& dialog) {
                                                         // False means that the window did not accept the
                                                         // close event. It answers with the quit code
                                                         // instead, which is why it is still visible when the
                                                         // test looks.
                                                         EXPECT_FALSE(UserInput::RequestClose(
                                                             CDialogFace::Widget(dialog)));
                                                     }}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MainDialogTest, DestroyingTheWindowStopsTheWatcherAndClosesTheLink) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    // Checked first so that the 0 after DestroyWindow means a link was closed, not that none was
    // ever open.
    ASSERT_EQ(OpenLinks(), 1) << "the window holds no link to the device";
    // Kept from before the destruction, because the post at the end needs the handle of a window
    // that is gone.
    const WindowHandle window = dialog->Handle();
    dialog->DestroyWindow();
    EXPECT_EQ(dialog->State(), CMainDlg::Closing);
    EXPECT_EQ(OpenLinks(), 0) << "the link stays open";
    // Ten of the watcher's probe intervals.
    const int enumerations = Enumerations();
    // By the count above, 2000 ms over ten intervals is one probe every 200 ms, so a watcher left
    // running would raise the number clearly.
    Clock::SleepMs(2000);
    EXPECT_EQ(Enumerations(), enumerations) << "the watcher still probes";
    EXPECT_FALSE(CDialog::Post(window, ModeReport::kId, 1, 0))
        << "a post to a destroyed window must fail";
    // The window is already destroyed, so only the object is released here, without the
    // CloseMainDialog that the other tests end with.
    dialog.reset();
}

TEST_F(MainDialogTest, AboutOpensFromTheContextMenuItemAndF1) {
    // Set before the dialog opens, and chosen to show the padding: major 1 and build 4 must read
    // "1.04", not "1.4".
    CAppFacts::Current().productName = "KRM-2468 FW-Updater";
    CAppFacts::Current().versionMajor = 1;
    CAppFacts::Current().versionBuild = 4;
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    QStringList lines;
    QStringList titles;
    const auto readAbout = [&](QWidget* about) {
        lines.append(
            about->findChild<QLabel*>(QString::fromStdString(CDialog::ControlName(1015)))->text());
        titles.append(about->windowTitle());
        about->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(IDOK)))
            ->click();
    };
    // Queued before the menu item is chosen, as the About box is modal and is answered from within
    // its own run. Each opening uses up one action, so F1 needs its own.
    modals.Then(readAbout);
    EXPECT_TRUE(UserInput::ChooseFromContextMenu(CDialogFace::Widget(*dialog),
                                                 "&About KRM-2468 FW-Updater"));
    modals.Then(readAbout);
    UserInput::PressKey(Qt::Key_F1);
    // Two equal entries: each route opened the box exactly once and both showed the same text.
    EXPECT_EQ(lines, QStringList(2, "KRM-2468 FW-Updater  Version 1.04"));
    EXPECT_EQ(titles, QStringList(2, "About KRM-2468 FW-Updater"));
    CloseMainDialog(dialog);
}

}  // namespace
}  // namespace krm::test
