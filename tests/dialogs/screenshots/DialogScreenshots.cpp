// dialog_screenshots DIR: a picture (BMP) of every dialog and message box of the updater as the
// screen shows it, in the user's language, driven as a person drives it; the updater runs on the
// in-process bus with one emulated KRM-2468. scripts/screenshots.sh runs it under wine.
#include <cstdio>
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

    bool Take() {
        driver_.Run(
            [] {
                CUpdaterApp updater(kMarker);
                return updater.Run();
            },
            [this] { Script(); });
        return complete_;
    }

  private:
    void Shot(const std::string& showing, const char* name) {
        const std::string path = directory_ + "/" + name + ".bmp";
        const bool saved = driver_.SavePicture(showing, path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
        complete_ = complete_ && saved;
    }
    bool ActiveHas(int id) { return driver_.Control("", id).exists; }
    // Without line breaks: the Win32 face breaks Japanese and Chinese lines in the window text.
    static std::string Unbroken(std::string text) {
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 2);
        }
        return text;
    }
    bool StatusIs(int textId) {
        return Unbroken(driver_.Control("", CMainDlg::kStatusLine).text) ==
               Unbroken(LoadText(textId));
    }
    bool Step(bool reached, const char* what) {
        if (!reached) {
            std::printf("FAILED waiting for %s\n", what);
            complete_ = false;
        }
        return reached;
    }

    void Script() {
        complete_ = true;
        if (!Step(driver_.WaitUntil([&] { return ActiveHas(CLicenseDlg::kAcceptButton); }),
                  "the licence")) {
            return;
        }
        Shot("", "licence");
        driver_.Click(CLicenseDlg::kAcceptButton);
        Step(driver_.WaitUntil([&] { return driver_.Control("", IDOK).enabled; }), "OK");
        driver_.PressKey(DialogDriver::Key::kEnter);
        if (!Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kNoDevice); }), "no device")) {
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

    void About() {
        if (!Step(driver_.ChooseSystemMenuItem(LoadText(TextIds::kAboutItem)), "the About item") ||
            !Step(driver_.WaitUntil([&] { return ActiveHas(CAboutDlg::kVersionLine); }), "About")) {
            return;
        }
        Shot("", "about");
        driver_.PressKey(DialogDriver::Key::kEscape);
        Step(driver_.WaitUntil([&] { return StatusIs(TextIds::kDeviceFound); }), "About to close");
    }

    void Update() {
        driver_.Click(CMainDlg::kStartButton);
        if (Step(driver_.WaitUntil([&] { return ActiveHas(CFirmUpProgressDlg::kProgressBar); }),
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

    void Plug(const char* settings) {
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
