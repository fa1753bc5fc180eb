// What the program's windows do for a person, written once against the dialog driver and run on
// both faces: the licence and its exit codes, the device coming and going, a whole update, Enter,
// Esc and the close box in each state, About from the system menu, and a second copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/CUpdaterApp.h"
#include "emulator/CModelSettingsParser.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "framework/CSleepInhibitor.h"
#include "framework/CWinApp.h"
#include "framework/WindowsConstants.h"
#include "platform/EmulatedHidBus.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/workers/SpedUpClockTest.h"
#include "ui/CAppFacts.h"
#include "ui/CLicenseDlg.h"
#include "ui/CMainDlg.h"
#include "ui/StartCheck.h"

namespace krm::test {
namespace {

using Key = DialogDriver::Key;

// Both copies in the second-copy test are created with this same name; that is how the second
// finds the first.
constexpr const char* kMarker = "TOV820-FW-UPDATER-DIALOG-TESTS-MUTEX";
// Titles and texts are compared whole, so a changed wording in the program must be changed here
// too, or the waits run out.
constexpr const char* kLicenceTitle = "KRM-2468 Licensing Agreement";
constexpr const char* kMainTitle = "KRM-2468 FW-Updater";
constexpr const char* kAboutTitle = "About KRM-2468 FW-Updater";
constexpr const char* kAboutItem = "&About KRM-2468 FW-Updater";
constexpr const char* kReadyText =
    "After closing all applications using KRM-2468, press the \"Start\" button.";
constexpr const char* kConnectText = "Connect KRM-2468 to USB port.";
constexpr const char* kUpdatedText = "Firmware has been updated.";
constexpr const char* kAlreadyRunning = "KRM-2468 FW-Updater is already running.";
// The exit code when the user ends the program by Esc, Cancel or the close box, even after a
// successful update.
constexpr int kUserEnded = 2;

// Answers at once, refusing, as a system without a sleep inhibitor does.
class RefusingInhibitSource : public CSleepInhibitor::Source {
  public:
    void Inhibit(const std::string&, const std::string&, const std::string&,
                 Granted granted) override {
        // Called before Inhibit returns, so the code asking for inhibition has to cope with an
        // answer that arrives during its own call.
        granted(-1);
    }
    void Release(int) override {}
};

// Sets up the surroundings the program finds through global hooks: clock, bus, sleep inhibitor and
// start checks. RunUpdater then runs the program on the test's thread and the script on a second
// one, so scripts touch the windows only through the driver.
class DialogBehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SpedUpClock::Begin();
        // The facts are global; resetting them keeps one test's changes from reaching the next.
        CAppFacts::Current() = CAppFacts{};
        HidBus::Install(&bus_);
        CSleepInhibitor::InstallSource(&inhibitSource_);
        // No battery, whatever the machine has: Start's checks stay quiet.
        quiet_.powerSupplyRoot = "/nonexistent/power_supply";
        // The hooks keep the addresses of fixture members, so TearDown has to take them out again
        // before the members are destroyed.
        StartCheck::InstallSetup(&quiet_);
        driver_ = DialogDriver::Create();
    }

    void TearDown() override {
        // The driver goes first, while the hooks it was created under are still in place; the rest
        // is then undone in reverse order.
        driver_.reset();
        StartCheck::InstallSetup(nullptr);
        CSleepInhibitor::InstallSource(nullptr);
        HidBus::Install(nullptr);
        // Null in tests that never plug a device.
        if (device_) {
            // Stopped while bus_ still exists: members are destroyed in reverse order of
            // declaration, so bus_ goes before device_.
            device_->Stop();
        }
        SpedUpClock::End();
    }

    void PlugDevice(const std::string& settings = "uamc=3.12,fwup=3.12") {
        // A later call plugs the same device back in and ignores `settings`; its state, versions
        // included, is not built anew.
        if (device_) {
            device_->Plug();
            return;
        }
        ModelSettings model;
        // A failed ASSERT leaves only this helper, with device_ still null; the test goes on and
        // fails at its next wait.
        ASSERT_TRUE(CModelSettingsParser::Parse(settings, &model)) << settings;
        device_ = CBusDeviceAdapter::Create(bus_, model);
        device_->Start();
    }

    // The updater, as the program runs it, driven by `script`; its exit code.
    int RunUpdater(const std::function<void()>& script) {
        return driver_->Run(
            [] {
                // Created inside the function so that the program object is built, run and
                // destroyed on the one thread that handles its windows.
                CUpdaterApp updater(kMarker);
                return updater.Run();
            },
            script);
    }

    DialogDriver& Driver() { return *driver_; }

    // The licence accepted as a person does it: the accept choice, then Enter.
    void AcceptLicence() {
        ASSERT_TRUE(Driver().WaitForActiveTitle(kLicenceTitle));
        ASSERT_TRUE(Driver().Click(CLicenseDlg::kAcceptButton));
        // Click only queues the click and returns, so OK may still be disabled at this point.
        // Enter sent too early would do nothing.
        ASSERT_TRUE(
            Driver().WaitUntil([&] { return Driver().Control(kLicenceTitle, IDOK).enabled; }));
        Driver().PressKey(Key::kEnter);
        ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
    }

    std::string Status() { return Driver().Control(kMainTitle, CMainDlg::kStatusLine).text; }
    ::testing::AssertionResult StatusBecomes(const std::string& text) {
        // The wait also stops when the program ends, so a crash-out or early exit is reported at
        // once with its code and not as a timeout.
        if (Driver().WaitUntil([&] { return Driver().ProgramEnded() || Status() == text; }) &&
            !Driver().ProgramEnded()) {
            return ::testing::AssertionSuccess();
        }
        // Asked before the status line is read, as an ended program has no status line to show.
        if (Driver().ProgramEnded()) {
            return ::testing::AssertionFailure()
                   << "the program ended with " << Driver().ExitCode();
        }
        return ::testing::AssertionFailure() << "the status line says \"" << Status() << "\"";
    }
    bool ProgramEndsWith(int code) {
        // The order matters: the driver sets the exit code before it marks the program as ended,
        // so the code may be read only after the wait succeeds.
        return Driver().WaitUntil([&] { return Driver().ProgramEnded(); }) &&
               Driver().ExitCode() == code;
    }
    // Input that must change nothing: handled, and the program still runs in `title`.
    void ExpectIgnored(const std::string& title) {
        // Input is queued, so without this the checks could pass before the program had even seen
        // the key.
        Driver().Settle();
        EXPECT_FALSE(Driver().ProgramEnded());
        EXPECT_EQ(Driver().ActiveTitle(), title);
    }

    // Open to the tests so that they can unplug the device in the middle of a script.
    std::shared_ptr<CBusDeviceAdapter> device_;

  private:
    EmulatedHidBus bus_;
    RefusingInhibitSource inhibitSource_;
    // Starts from the system's own values; SetUp then changes the power supply path alone.
    PreflightSetup quiet_ = PreflightSetup::System();
    std::unique_ptr<DialogDriver> driver_;
};

TEST_F(DialogBehaviourTest, LicenceOkWaitsForTheAcceptChoiceThenOpensTheMainWindow) {
    const int code = RunUpdater([&] {
        ASSERT_TRUE(Driver().WaitForActiveTitle(kLicenceTitle));
        // OK is disabled until the accept choice is made, and so Enter has no button to press.
        EXPECT_FALSE(Driver().Control(kLicenceTitle, IDOK).enabled);
        // Enter with no choice made does nothing.
        Driver().PressKey(Key::kEnter);
        ExpectIgnored(kLicenceTitle);
        AcceptLicence();
        EXPECT_TRUE(StatusBecomes(kConnectText));
        Driver().PressKey(Key::kEscape);
        EXPECT_TRUE(ProgramEndsWith(kUserEnded));
    });
    EXPECT_EQ(code, kUserEnded);
}

// `decline` runs on the script's thread with the licence window active; it only triggers the
// input, and the test then waits for the end.
struct DeclineCase {
    const char* name;
    std::function<void(DialogDriver&)> decline;
};

class LicenceDeclineTest : public DialogBehaviourTest,
                           public ::testing::WithParamInterface<DeclineCase> {};

// With nothing more done. (The Win32 face shows the main window for a moment: its template is
// visible, and the dialog manager shows it once its initialisation, the licence included, has
// returned; the quit request ends the loop before anything else runs.)
TEST_P(LicenceDeclineTest, EndsTheProgramWithTwo) {
    const int code = RunUpdater([&] {
        ASSERT_TRUE(Driver().WaitForActiveTitle(kLicenceTitle));
        GetParam().decline(Driver());
        EXPECT_TRUE(ProgramEndsWith(kUserEnded));
    });
    EXPECT_EQ(code, kUserEnded);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LicenceDeclineTest,
    ::testing::Values(
        DeclineCase{"CancelButton", [](DialogDriver& d) { ASSERT_TRUE(d.Click(IDCANCEL)); }},
        DeclineCase{"AcceptedThenCancel",
                    [](DialogDriver& d) {
                        // Having chosen to accept does not bind the user: Cancel still ends the
                        // program with 2.
                        ASSERT_TRUE(d.Click(CLicenseDlg::kAcceptButton));
                        ASSERT_TRUE(d.Click(IDCANCEL));
                    }},
        DeclineCase{"Esc", [](DialogDriver& d) { d.PressKey(DialogDriver::Key::kEscape); }},
        DeclineCase{"CloseBox", [](DialogDriver& d) { d.RequestClose(); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DialogBehaviourTest, DeviceArrivingAndLeavingFollowsInTheStatusLineAndStart) {
    const int code = RunUpdater([&] {
        AcceptLicence();
        ASSERT_TRUE(StatusBecomes(kConnectText));
        EXPECT_FALSE(Driver().Control(kMainTitle, CMainDlg::kStartButton).enabled);
        PlugDevice();
        ASSERT_TRUE(StatusBecomes(kReadyText));
        EXPECT_TRUE(Driver().Control(kMainTitle, CMainDlg::kStartButton).enabled);
        // The version comes from the `fwup` and `uamc` values in PlugDevice's default settings,
        // both 3.12.
        EXPECT_EQ(Driver().Control(kMainTitle, CMainDlg::kCurrentVersionBox).text, "3.12");
        device_->Unplug();
        ASSERT_TRUE(StatusBecomes(kConnectText));
        EXPECT_FALSE(Driver().Control(kMainTitle, CMainDlg::kStartButton).enabled);
        // The version box must be emptied on unplugging, or it would show the version of a device
        // that is gone.
        EXPECT_EQ(Driver().Control(kMainTitle, CMainDlg::kCurrentVersionBox).text, "");
        // The same device returns, which shows that the window follows repeated arrivals and not
        // just the first.
        PlugDevice();
        ASSERT_TRUE(StatusBecomes(kReadyText));
        Driver().PressKey(Key::kEscape);
    });
    EXPECT_EQ(code, kUserEnded);
}

// The states a key or the close box can meet, and what each does there.
enum class State { kNoDevice, kReady, kUpdating, kFinished };
enum class Input { kEnter, kEscape, kCloseBox };

struct StateCase {
    const char* name;
    State state;
    Input input;
    bool ends;  // with exit code 2; otherwise nothing happens
};

class StateInputTest : public DialogBehaviourTest, public ::testing::WithParamInterface<StateCase> {
  protected:
    void Deliver(Input input) {
        switch (input) {
            case Input::kEnter:
                Driver().PressKey(Key::kEnter);
                break;
            case Input::kEscape:
                Driver().PressKey(Key::kEscape);
                break;
            case Input::kCloseBox:
                Driver().RequestClose();
                break;
        }
    }

    // Starts an update on the plugged device; true once it runs (the main window is disabled
    // under the progress window).
    bool StartUpdate() {
        // Waiting for the ready text first matters because Start is disabled until a device is
        // found. The last wait accepts three outcomes: with the clock sped up, an update may
        // finish between two looks, so the updated text counts as well as the disabled Close
        // button, and an ended program stops the wait.
        return StatusBecomes(kReadyText) && Driver().Click(CMainDlg::kStartButton) &&
               Driver().WaitUntil([&] {
                   return Driver().ProgramEnded() || Status() == kUpdatedText ||
                          !Driver().Control(kMainTitle, CMainDlg::kCloseButton).enabled;
               });
    }
};

TEST_P(StateInputTest, EndsWithTwoOrChangesNothing) {
    const StateCase& test = GetParam();
    // Plugged in before the program starts, so these cases also cover a device that is present
    // from the beginning.
    if (test.state != State::kNoDevice) {
        PlugDevice();
    }
    const int code = RunUpdater([&] {
        AcceptLicence();
        switch (test.state) {
            case State::kNoDevice:
                ASSERT_TRUE(StatusBecomes(kConnectText));
                break;
            case State::kReady:
                ASSERT_TRUE(StatusBecomes(kReadyText));
                break;
            case State::kUpdating:
                ASSERT_TRUE(StartUpdate());
                break;
            case State::kFinished:
                ASSERT_TRUE(StartUpdate());
                ASSERT_TRUE(StatusBecomes(kUpdatedText));
                // The updated text may appear while the progress window is still the active one;
                // the input under test has to reach the main window.
                ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
                break;
        }
        // Remembered because the active window differs by state: during an update it need not be
        // the main window.
        const std::string window = Driver().ActiveTitle();
        Deliver(test.input);
        if (test.ends) {
            EXPECT_TRUE(ProgramEndsWith(kUserEnded));
            // Leaves the script only; RunUpdater still returns the exit code, which is checked
            // below.
            return;
        }
        ExpectIgnored(window);
        if (test.state == State::kUpdating) {
            // The update goes on to its end.
            EXPECT_TRUE(StatusBecomes(kUpdatedText));
            ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
        }
        // Cases where the input did nothing are ended here by Esc, so that the one check of the
        // exit code holds for the whole table.
        Driver().PressKey(Key::kEscape);
        EXPECT_TRUE(ProgramEndsWith(kUserEnded));
    });
    EXPECT_EQ(code, kUserEnded);
}

// Four states times three inputs give twelve rows. Enter changes nothing in each state; Esc and
// the close box end the program except during an update, which must not be interrupted.
INSTANTIATE_TEST_SUITE_P(
    Table, StateInputTest,
    ::testing::Values(StateCase{"NoDeviceEnter", State::kNoDevice, Input::kEnter, false},
                      StateCase{"NoDeviceEsc", State::kNoDevice, Input::kEscape, true},
                      StateCase{"NoDeviceCloseBox", State::kNoDevice, Input::kCloseBox, true},
                      StateCase{"ReadyEnter", State::kReady, Input::kEnter, false},
                      StateCase{"ReadyEsc", State::kReady, Input::kEscape, true},
                      StateCase{"ReadyCloseBox", State::kReady, Input::kCloseBox, true},
                      StateCase{"UpdatingEnter", State::kUpdating, Input::kEnter, false},
                      StateCase{"UpdatingEsc", State::kUpdating, Input::kEscape, false},
                      StateCase{"UpdatingCloseBox", State::kUpdating, Input::kCloseBox, false},
                      StateCase{"FinishedEnter", State::kFinished, Input::kEnter, false},
                      StateCase{"FinishedEsc", State::kFinished, Input::kEscape, true},
                      StateCase{"FinishedCloseBox", State::kFinished, Input::kCloseBox, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DialogBehaviourTest, WholeUpdateEndsInFirmwareHasBeenUpdatedAndTheDeviceHasNewVersions) {
    PlugDevice();
    const int code = RunUpdater([&] {
        AcceptLicence();
        ASSERT_TRUE(StatusBecomes(kReadyText));
        ASSERT_TRUE(Driver().Click(CMainDlg::kStartButton));
        ASSERT_TRUE(StatusBecomes(kUpdatedText));
        // The device's new versions, read once it is back in normal mode.
        EXPECT_TRUE(Driver().WaitUntil([&] {
            // Was 3.12 before the update. The status text can come first, because the device must
            // return and be read again, hence a wait and not a single check.
            return Driver().Control(kMainTitle, CMainDlg::kCurrentVersionBox).text == "3.13";
        }));
        EXPECT_EQ(Driver().Control(kMainTitle, CMainDlg::kCloseButton).text, "Close");
        EXPECT_TRUE(Driver().Control(kMainTitle, CMainDlg::kCloseButton).enabled);
        ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
        Driver().PressKey(Key::kEscape);
    });
    EXPECT_EQ(code, kUserEnded);
}

TEST_F(DialogBehaviourTest, AboutOpensFromTheSystemMenuAndEscClosesIt) {
    const int code = RunUpdater([&] {
        AcceptLicence();
        ASSERT_TRUE(StatusBecomes(kConnectText));
        ASSERT_TRUE(Driver().ChooseSystemMenuItem(kAboutItem));
        ASSERT_TRUE(Driver().WaitForActiveTitle(kAboutTitle));
        // Read while About is known to be active, since the call returns the texts of whichever
        // window is active at that moment.
        const std::vector<std::string> texts = Driver().ActiveTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "KRM-2468 FW-Updater  Version 1.04"),
                  texts.end());
        Driver().PressKey(Key::kEscape);
        ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
        // Esc in the main window would end the program, so this check shows that the key did not
        // pass through to it.
        EXPECT_FALSE(Driver().ProgramEnded()) << "Esc in About must close only About";
        Driver().PressKey(Key::kEscape);
    });
    EXPECT_EQ(code, kUserEnded);
}

// In this process, as a second start of the program would run: it finds the marker taken, knocks
// at the first copy's door, says so and ends; the first copy keeps running.
TEST_F(DialogBehaviourTest, SecondCopySaysAlreadyRunningAndLeavesTheFirstRunning) {
    // Atomic because the second copy writes them on the program's thread while the script polls
    // from its own.
    std::atomic<int> secondCode{0};
    std::atomic<bool> secondEnded{false};
    const int code = RunUpdater([&] {
        AcceptLicence();
        ASSERT_TRUE(StatusBecomes(kConnectText));
        // Queued and not called directly: the second copy opens a window, so it has to run on the
        // thread that handles windows. Its Run returns only after its message is closed, and the
        // script must stay free to close it.
        Driver().Later([&] {
            CUpdaterApp second(kMarker);
            secondCode = second.Run();
            // Set last, so that once the script sees it, the exit code is already stored.
            secondEnded = true;
        });
        ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().AnyWindowShows(kAlreadyRunning); }));
        ASSERT_TRUE(Driver().CloseWindowShowing(kAlreadyRunning));
        // The second copy must be finished before the script goes on, so the checks below describe
        // the first copy after the other has gone.
        ASSERT_TRUE(Driver().WaitUntil([&] { return secondEnded.load(); }));
        EXPECT_FALSE(Driver().ProgramEnded());
        EXPECT_EQ(Status(), kConnectText);
        ASSERT_TRUE(Driver().WaitForActiveTitle(kMainTitle));
        Driver().PressKey(Key::kEscape);
    });
    // The second copy returns a code of its own for not having run, distinct from a user ending
    // the program.
    EXPECT_EQ(secondCode.load(), CWinApp::kNotRunExitCode);
    EXPECT_EQ(code, kUserEnded);
}

}  // namespace
}  // namespace krm::test
