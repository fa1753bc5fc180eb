// dialog_screenshots DIR: a picture (BMP) of every dialog and message box of the updater as the
// screen shows it, in the user's language, driven as a person drives it; the updater runs on the
// in-process bus with one emulated KRM-2468. scripts/screenshots.sh runs it under wine.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/CUpdaterApp.h"
#include "emulator/CModelSettingsParser.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "framework/CToolkit.h"
#include "framework/WindowsConstants.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "tests/dialogs/DialogDriver.h"
#include "ui/AppText.h"
#include "ui/CAboutDlg.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/CLicenseDlg.h"
#include "ui/CMainDlg.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"

namespace krm::test {
namespace {

constexpr uint32_t kSpeedup = 10;
constexpr const char* kMarker = "TOV820-FW-UPDATER-SCREENSHOTS-MUTEX";
// A whole update on the clock, with room for a loaded machine.
constexpr uint32_t kUpdateLimitMs = 3000000;

class Screenshots {
  public:
    Screenshots(DialogDriver& driver, std::string directory)
        : driver_(driver), directory_(std::move(directory)) {
        HidBus::Install(&bus_);
    }
    ~Screenshots() {
        HidBus::Install(nullptr);
        if (device_) {
            device_->Stop();
        }
    }

    // Two runs: the first reaches every window of a good update; the second finds the device
    // already at the carried versions ("No update needed") and then fails an update.
    bool Take() {
        complete_ = true;
        RunUpdater([this] { FirstRun(); });
        RunUpdater([this] { SecondRun(); });
        return complete_;
    }

  private:
    void RunUpdater(const std::function<void()>& script) {
        driver_.Run(
            [] {
                CUpdaterApp updater(kMarker);
                return updater.Run();
            },
            script);
    }
    // The window is shown, active and painted when its picture is taken.
    void Shot(const std::string& showing, const char* name) {
        driver_.Settle();
        const std::string path = directory_ + "/" + name + ".bmp";
        const bool saved = driver_.SavePicture(showing, path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
        complete_ = complete_ && saved;
    }
    bool ActiveHas(int id) { return driver_.Control("", id).exists; }
    bool ActiveIs(int titleId) { return driver_.ActiveTitle() == LoadText(titleId); }
    // Without line breaks: the Win32 face breaks Japanese and Chinese lines in the window text.
    static std::string Unbroken(std::string text) {
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 2);
        }
        return text;
    }
    std::string Status() { return Unbroken(driver_.Control("", CMainDlg::kStatusLine).text); }
    bool StatusIs(int textId) { return Status() == Unbroken(LoadText(textId)); }
    // The failure's first line, and the reason shown under the status.
    bool ShowsFailure() {
        return Status().starts_with(Unbroken(LoadText(TextIds::kUpdateFailed))) &&
               driver_.Control("", CMainDlg::kFailureReason).visible;
    }
    // The step line says what is written and how long is left: the bar has moved by then.
    bool StepShowsTimeLeft() {
        const std::string step = Unbroken(driver_.Control("", CFirmUpProgressDlg::kStepText).text);
        const std::string writing = Utf8Text::Fill(LoadText(TextIds::kWriting), {"UAMC"});
        constexpr char kAny = '\x1f';
        const std::string pattern =
            Utf8Text::Fill(LoadText(TextIds::kStepWithTimeLeft),
                           {writing, std::string(1, kAny), std::string(1, kAny)});
        size_t from = 0;
        for (size_t begin = 0; begin <= pattern.size();) {
            const size_t stop = std::min(pattern.find(kAny, begin), pattern.size());
            const std::string piece = pattern.substr(begin, stop - begin);
            const size_t found = step.find(piece, from);
            if (found == std::string::npos) {
                return false;
            }
            from = found + piece.size();
            begin = stop + 1;
        }
        return true;
    }
    bool Step(bool reached, const char* what) {
        if (!reached) {
            std::printf("FAILED waiting for %s\n", what);
            complete_ = false;
        }
        return reached;
    }

    bool AcceptLicence(bool picture) {
        if (!Step(driver_.WaitUntil([&] { return ActiveHas(CLicenseDlg::kAcceptButton); }),
                  "the licence")) {
            return false;
        }
        if (picture) {
            Shot("", "licence");
        }
        driver_.Click(CLicenseDlg::kAcceptButton);
        Step(driver_.WaitUntil([&] { return driver_.Control("", IDOK).enabled; }), "OK");
        driver_.PressKey(DialogDriver::Key::kEnter);
        return true;
    }

    void FirstRun() {
        if (!AcceptLicence(true) ||
            !Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kNoDevice); }), "no device")) {
            return;
        }
        Shot("", "main-no-device");
        Plug("uamc=3.12,fwup=3.12,report-ms=1");
        if (!Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kDeviceFound); }), "ready")) {
            return;
        }
        Shot("", "main-ready");
        About();
        Update();
        SecondCopy();
        driver_.PressKey(DialogDriver::Key::kEscape);
    }

    void SecondRun() {
        if (!AcceptLicence(false) ||
            !Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kDeviceFound); }),
                  "the updated device")) {
            return;
        }
        NoUpdateNeeded();
        FailedUpdate();
        driver_.PressKey(DialogDriver::Key::kEscape);
    }

    void About() {
        if (!Step(driver_.ChooseSystemMenuItem(LoadText(TextIds::kAboutItem)), "the About item") ||
            !Step(driver_.WaitUntil([&] { return ActiveIs(TextIds::kAboutTitle); }), "About")) {
            return;
        }
        Shot("", "about");
        driver_.PressKey(DialogDriver::Key::kEscape);
        Step(driver_.WaitUntil([&] { return ActiveHas(CMainDlg::kStartButton); }),
             "About to close");
    }

    void Update() {
        driver_.Click(CMainDlg::kStartButton);
        if (Step(driver_.WaitUntil(
                     [&] { return ActiveIs(TextIds::kProgressTitle) && StepShowsTimeLeft(); },
                     kUpdateLimitMs),
                 "the progress window")) {
            Shot("", "progress");
        }
        if (Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kUpdated); }, kUpdateLimitMs),
                 "the update")) {
            Shot("", "main-updated");
        }
    }

    void SecondCopy() {
        const std::string text = LoadText(TextIds::kAlreadyRunning);
        driver_.Later([] {
            CUpdaterApp second(kMarker);
            second.Run();
        });
        if (Step(driver_.WaitUntil([&] { return driver_.AnyWindowShows(text); }),
                 "the second copy's box")) {
            Shot(text, "box-already-running");
            driver_.CloseWindowShowing(text);
        }
    }

    // Start with the device at the carried versions asks first; closing the box answers no.
    void NoUpdateNeeded() {
        const std::string text = LoadText(TextIds::kNoUpdateNeeded);
        driver_.Click(CMainDlg::kStartButton);
        if (Step(driver_.WaitUntil([&] { return driver_.AnyWindowShows(text); }),
                 "the \"No update needed\" box")) {
            Shot(text, "box-no-update-needed");
            driver_.CloseWindowShowing(text);
        }
        Step(driver_.WaitUntil([&] {
            return !driver_.AnyWindowShows(text) && ActiveHas(CMainDlg::kStartButton);
        }),
             "the box to close");
    }

    // An older device that is unplugged at the fifth block.
    void FailedUpdate() {
        device_->Unplug();
        if (!Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kNoDevice); }), "unplugged")) {
            return;
        }
        Plug("uamc=3.12,fwup=3.12,report-ms=1,unplug=block:5");
        if (!Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kDeviceFound); }),
                  "the older device")) {
            return;
        }
        driver_.Click(CMainDlg::kStartButton);
        if (Step(driver_.WaitUntil([&] { return ShowsFailure(); }, kUpdateLimitMs),
                 "the failure")) {
            Shot("", "main-failed");
        }
    }

    void Plug(const char* settings) {
        if (device_) {
            device_->Stop();
        }
        ModelSettings model;
        CModelSettingsParser::Parse(settings, &model);
        device_ = CBusDeviceAdapter::Create(bus_, model);
        device_->Start();
    }

    EmulatedHidBus bus_;
    DialogDriver& driver_;
    std::string directory_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    bool complete_ = false;
};

}  // namespace
}  // namespace krm::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshots DIR\n");
        return 2;
    }
    krm::Clock::SetSpeedup(krm::test::kSpeedup);
    krm::CToolkit toolkit(argc, argv);
    const auto driver = krm::test::DialogDriver::Create();
    krm::test::Screenshots shots(*driver, argv[1]);
    return shots.Take() ? 0 : 1;
}
