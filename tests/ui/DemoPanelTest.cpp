// The demo's "Emulated device" panel drives the emulated KRM-2468 the window sees.
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "demo/CDemoApp.h"
#include "demo/CDevicePanel.h"
#include "emulator/CModelSettingsParser.h"
#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "ui/CFirmUpProgressDlg.h"

namespace krm::test {
namespace {

class DemoPanelTest : public UiFixture {
  protected:
    static bool NoFault(const ModelFaultSettings& faults) {
        return faults.answerFaults.empty() && faults.lastBlockResult == 0 &&
               faults.unplugAt == ModelUnplugPoint::None && !faults.neverReturnInUpdateMode &&
               !faults.versionsFail && !faults.keepOld;
    }
    uint8_t LastBlockResult() {
        return Device().WithModel(
            [](CDeviceModel& model) { return model.Settings().faults.lastBlockResult; });
    }
    static bool StartsWith(const std::string& text, const std::string& start) {
        return text.rfind(start, 0) == 0;
    }
    // The panel has the keyboard focus and `id` is its focused control, as Tab leaves it: what
    // is typed next goes there by the keyboard's way.
    static void FocusPanelControl(CDevicePanel& panel, int id) {
        QWidget* window = CDialogFace::Widget(panel);
        window->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
        panel.GotoDlgCtrl(id);
        ASSERT_EQ(panel.GetFocusedDlgItem(), id);
    }
};

TEST_F(DemoPanelTest, EveryFaultOnOfferIsOneTheDeviceUnderstands) {
    for (const CDevicePanel::FaultChoice& choice : CDevicePanel::kFaults) {
        ModelSettings parsed;
        std::string error;
        EXPECT_TRUE(CModelSettingsParser::Parse(choice.settings, &parsed, &error))
            << choice.label << ": " << error;
        EXPECT_EQ(NoFault(parsed.faults), std::string(choice.settings).empty()) << choice.label;
    }
}

TEST_F(DemoPanelTest, PlugsInUpdateModeSetsVersionsArmsFaultsAndSetsTheSpeed) {
    PlugDevice("uamc=3.12,fwup=3.12");
    CDevicePanel panel(Device());
    ASSERT_TRUE(panel.Create(nullptr));
    EXPECT_TRUE(StartsWith(panel.StateText(), "Normal mode, product 0x4021"));

    panel.ClickDlgItem(CDevicePanel::kUnplugButton);
    EXPECT_TRUE(StartsWith(panel.StateText(), "Off the bus"));
    panel.ClickDlgItem(CDevicePanel::kUpdateModeBox);
    EXPECT_TRUE(panel.IsDlgButtonChecked(CDevicePanel::kUpdateModeBox));
    panel.ClickDlgItem(CDevicePanel::kPlugButton);
    EXPECT_TRUE(StartsWith(panel.StateText(), "Update mode, product 0x4022"));
    EXPECT_FALSE(panel.IsDlgItemEnabled(CDevicePanel::kUpdateModeBox))
        << "the mode is chosen while the device is away";

    panel.SetDlgItemText(CDevicePanel::kUamcEdit, "3.10");
    panel.ClickDlgItem(CDevicePanel::kSetVersionsButton);
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindUamc); }),
              "3.10");

    panel.ArmFault(1);
    EXPECT_EQ(panel.GetComboSelection(CDevicePanel::kFaultList), 1);
    const ModelFaultSettings armed =
        Device().WithModel([](CDeviceModel& model) { return model.Settings().faults; });
    EXPECT_EQ(armed.unplugAt, ModelUnplugPoint::AtBlock);
    EXPECT_EQ(armed.unplugBlock, 5u);
    panel.ArmFault(0);
    EXPECT_TRUE(
        NoFault(Device().WithModel([](CDeviceModel& model) { return model.Settings().faults; })));

    panel.ClickDlgItem(CDevicePanel::kFastButton);
    EXPECT_EQ(Clock::Speedup(), CDevicePanel::kFastSpeedup);
    panel.ClickDlgItem(CDevicePanel::kRealTimeButton);
    EXPECT_EQ(Clock::Speedup(), 1u);
    EXPECT_FALSE(panel.IsDlgButtonChecked(CDevicePanel::kFastButton));
}

// The list offers every fault by its label; a choice with the keyboard arms it, as the user's
// choice reaches the panel. The panel's own setting of the list arms nothing.
TEST_F(DemoPanelTest, FaultChosenFromTheListIsArmed) {
    PlugDevice("uamc=3.12,fwup=3.12");
    CDevicePanel panel(Device());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.ShowWindow(true);
    EXPECT_EQ(panel.GetComboSelection(CDevicePanel::kFaultList), 0);
    EXPECT_EQ(panel.GetDlgItemText(CDevicePanel::kFaultList), CDevicePanel::kFaults[0].label);
    FocusPanelControl(panel, CDevicePanel::kFaultList);
    UserInput::PressKey(Qt::Key_Down);
    UserInput::PressKey(Qt::Key_Down);
    EXPECT_EQ(panel.GetComboSelection(CDevicePanel::kFaultList), 2);
    EXPECT_EQ(panel.GetDlgItemText(CDevicePanel::kFaultList), CDevicePanel::kFaults[2].label);
    EXPECT_EQ(LastBlockResult(), 3);
    panel.SetComboSelection(CDevicePanel::kFaultList, 0);
    EXPECT_EQ(LastBlockResult(), 3);
    panel.SetComboSelection(CDevicePanel::kFaultList, 99);
    EXPECT_EQ(panel.GetComboSelection(CDevicePanel::kFaultList), -1);
}

// A version is four characters at most, as the device holds it; what the user typed is marked.
TEST_F(DemoPanelTest, VersionFieldsTakeFourCharacters) {
    PlugDevice("uamc=3.12,fwup=3.12");
    CDevicePanel panel(Device());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.ShowWindow(true);
    FocusPanelControl(panel, CDevicePanel::kUamcEdit);
    UserInput::PressKey(Qt::Key_A, Qt::ControlModifier);
    UserInput::TypeText("3.105");
    EXPECT_EQ(panel.GetDlgItemText(CDevicePanel::kUamcEdit), "3.10");
    EXPECT_TRUE(panel.IsDlgItemModified(CDevicePanel::kUamcEdit));
    EXPECT_FALSE(panel.IsDlgItemModified(CDevicePanel::kFwupEdit));
}

// Tab walks the controls in the order they stand, the two speeds being one stop (the device is
// away, so Unplug is disabled); Enter and Esc leave the panel as it is, and the close box puts it
// away.
TEST_F(DemoPanelTest, TabWalksThePanelAndEnterEscAndTheCloseBoxOnlyHideIt) {
    PlugDevice("uamc=3.12,fwup=3.12");
    CDevicePanel panel(Device());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.Unplug();
    panel.ShowWindow(true);
    QWidget* window = CDialogFace::Widget(panel);
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
    panel.GotoDlgCtrl(CDevicePanel::kPlugButton);
    constexpr int kSpeed = 0;
    const int order[] = {CDevicePanel::kUpdateModeBox, CDevicePanel::kUamcEdit,
                         CDevicePanel::kFwupEdit,      CDevicePanel::kSetVersionsButton,
                         CDevicePanel::kFaultList,     kSpeed,
                         CDevicePanel::kPlugButton};
    for (const int next : order) {
        UserInput::PressKey(Qt::Key_Tab);
        const int focused = panel.GetFocusedDlgItem();
        if (next == kSpeed) {
            EXPECT_TRUE(focused == CDevicePanel::kRealTimeButton ||
                        focused == CDevicePanel::kFastButton)
                << focused;
        } else {
            EXPECT_EQ(focused, next);
        }
    }
    const std::string versions = panel.StateText();
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        UserInput::PressKey(key);
        EXPECT_TRUE(panel.IsWindowVisible()) << "key " << key;
    }
    EXPECT_EQ(NextQuitCode(200), kNoQuit);
    EXPECT_EQ(panel.StateText(), versions);
    UserInput::RequestClose(window);
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_TRUE(panel.HasWindow());
}

// An update has just brought the device to 3.13; the user types 3.10 and 3.11 and presses "Set
// versions" (which takes the focus from the fields) after a refresh has passed.
TEST_F(DemoPanelTest, RefreshKeepsAFieldEditedButNotYetSet) {
    PlugDevice("uamc=3.13,fwup=3.13");
    CDevicePanel panel(Device());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.ShowWindow(true);
    const int fields[] = {CDevicePanel::kUamcEdit, CDevicePanel::kFwupEdit};
    const char* const typed[] = {"3.10", "3.11"};
    for (int i = 0; i < 2; ++i) {
        FocusPanelControl(panel, fields[i]);
        UserInput::PressKey(Qt::Key_A, Qt::ControlModifier);
        UserInput::TypeText(typed[i]);
    }
    CDialogFace::Control(panel, fields[1])->clearFocus();
    Device().WithModel([](CDeviceModel& model) {
        model.SetVersion(kKindUamc, "3.14");
        return 0;
    });
    ASSERT_TRUE(WaitFor([&] {
        return panel.GetDlgItemText(CDevicePanel::kStateText).find("UAMC 3.14") !=
               std::string::npos;
    })) << "the panel refreshed";
    EXPECT_EQ(panel.GetDlgItemText(fields[0]), "3.10");
    EXPECT_EQ(panel.GetDlgItemText(fields[1]), "3.11");

    panel.ClickDlgItem(CDevicePanel::kSetVersionsButton);
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindUamc); }),
              "3.10");
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindFwup); }),
              "3.11");
    // Once set, the fields follow the device again.
    Device().WithModel([](CDeviceModel& model) {
        model.SetVersion(kKindFwup, "3.15");
        return 0;
    });
    EXPECT_TRUE(WaitFor([&] { return panel.GetDlgItemText(fields[1]) == "3.15"; }));
}

// After the licence the updater has the keyboard (Alt+S, Esc), and the panel stands clear of both
// the main window and the progress window centred over it.
TEST_F(DemoPanelTest, PanelStandsBesideTheUpdaterAndLeavesItTheKeyboard) {
    setenv("LC_ALL", "C", 1);
    PlugDevice("uamc=3.12,fwup=3.12");
    modals.Then(ModalDriver::AcceptLicence());
    CDemoApp demo(Device());
    bool checked = false;
    QWidget* mainWindow = nullptr;
    QWidget* active = nullptr;
    QRect panelFrame;
    QRect mainFrame;
    QRect progressFrame;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CDevicePanel* panel = demo.Panel();
        if (checked || panel == nullptr || !panel->IsWindowVisible()) {
            return;
        }
        checked = true;
        // The activation that showing the panel may bring has arrived once it is exposed.
        EXPECT_TRUE(
            WaitFor([panel] { return CDialogFace::Widget(*panel)->windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
        mainWindow = CDialogFace::Widget(*demo.mainWindow);
        active = QApplication::activeWindow();
        CFirmUpProgressDlg progress;
        EXPECT_TRUE(progress.Create(demo.mainWindow));
        progress.ShowWindow(true);
        progress.CenterWindow();
        panelFrame = CDialogFace::Widget(*panel)->frameGeometry();
        mainFrame = mainWindow->frameGeometry();
        progressFrame = CDialogFace::Widget(progress)->frameGeometry();
        progress.DestroyWindow();
        CWinApp::PostQuitMessage(2);
    });
    poll.start(10);
    EXPECT_EQ(demo.Run(), 2);
    unsetenv("LC_ALL");
    ASSERT_TRUE(checked);
    EXPECT_EQ(active, mainWindow);
    EXPECT_FALSE(panelFrame.intersects(mainFrame));
    EXPECT_FALSE(panelFrame.intersects(progressFrame))
        << "progress " << progressFrame.left() << ".." << progressFrame.right() << ", panel from "
        << panelFrame.left();
}

}  // namespace
}  // namespace krm::test
