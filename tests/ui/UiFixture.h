#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/CSleepInhibitor.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/ui/ModalDriver.h"
#include "ui/CUpdaterDlg.h"

namespace krm::test {

// The window on an in-process bus (EmulatedDeviceRig), with the clock sped up: an emulated
// KRM-2468 can be plugged and unplugged, modal windows are answered by `modals`, and quit requests
// are caught.
class UiFixture : public ::testing::Test {
  public:
    static constexpr int kNoQuit = -1000;

  protected:
    void SetUp() override;
    void TearDown() override;

    void SetLanguage(int languageIndex);

    // Plugs an emulated device configured by `settings` (see the emulator's settings string).
    void PlugDevice(const std::string& settings);
    void UnplugDevice();
    // The device stays on the bus, but opening it fails as it does without permission.
    void SetDeviceOpenable(bool openable);
    // From now on the device cannot be opened in update mode, as with a rule for its normal
    // identity alone.
    // Opens of the device in update mode fail: all of them, or only the first `count`, as while
    // udev has not yet applied the rule to a node that has just appeared.
    void RefuseUpdateModeOpens(int count = kAlways);
    static constexpr int kAlways = EmulatedDeviceRig::kAlways;
    CBusDeviceAdapter& Device() { return rig_->Device(); }
    // Connections open on the device now, and the bus's enumerations so far: each probe of the
    // device watcher enumerates it once.
    int OpenLinks() const { return rig_->OpenLinks(); }
    int Enumerations() const { return rig_->Enumerations(); }

    // Processes events until `done` holds; false after `realMs` real milliseconds.
    static bool WaitFor(const std::function<bool()>& done, int realMs = 20000);
    // Runs the event loop until the next quit request and returns its exit code, or kNoQuit
    // after `realMs` real milliseconds.
    static int NextQuitCode(int realMs = 20000);

    // A main dialog whose licence is answered by `licence` (accepted by default).
    template <class Dialog = CUpdaterDlg>
    std::unique_ptr<Dialog> OpenMainDialog(
        ModalDriver::Action licence = ModalDriver::AcceptLicence()) {
        modals.Then(std::move(licence));
        auto dialog = std::make_unique<Dialog>();
        EXPECT_TRUE(dialog->Create(nullptr));
        return dialog;
    }
    // Closes it the way the application does.
    template <class Dialog>
    static void CloseMainDialog(std::unique_ptr<Dialog>& dialog) {
        dialog->DestroyWindow();
        dialog.reset();
    }

    static std::string TextOf(const CDialog& dialog, int id);
    // Control `id` in the look of the window's warnings: pure red, and its weight 300 above the
    // dialog's own (700 on 400).
    static bool ShowsWarning(const CDialog& dialog, int id);

    ModalDriver modals;

    // Stands in for logind, answering at once: hands out one end of a pipe per lock, so a test
    // can see the lock released (the other end reads end-of-file); or refuses, as a system
    // without logind does.
    class FakeInhibitSource : public CSleepInhibitor::Source {
      public:
        ~FakeInhibitSource() override;
        void Inhibit(const std::string& what, const std::string& who, const std::string& why,
                     Granted granted) override;
        void Release(int lock) override;
        bool refuse = true;
        std::vector<std::string> calls;  // "what|who|why"
        // True once every lock handed out has been released.
        bool AllReleased() const;

      private:
        std::vector<int> readEnds_;
    };
    FakeInhibitSource inhibitSource;

  private:
    std::unique_ptr<EmulatedDeviceRig> rig_;
};

}  // namespace krm::test
