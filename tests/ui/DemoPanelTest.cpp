// The demo's "Emulated device" panel drives the emulated KRM-2468 the window sees.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "demo/CDemoApp.h"
#include "demo/CDevicePanel.h"
#include "emulator/CModelSettingsParser.h"
#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "tests/ui/UiFixture.h"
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
    EXPECT_TRUE(panel.StateText().startsWith("Normal mode, product 0x4021"));

    panel.Unplug();
    EXPECT_TRUE(panel.StateText().startsWith("Off the bus"));
    panel.findChild<QCheckBox*>()->setChecked(true);
    panel.Plug();
    EXPECT_TRUE(panel.StateText().startsWith("Update mode, product 0x4022"));

    panel.findChildren<QLineEdit*>()[0]->setText("3.10");
    panel.ApplyVersions();
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindUamc); }),
              "3.10");

    panel.ArmFault(1);
    const ModelFaultSettings armed =
        Device().WithModel([](CDeviceModel& model) { return model.Settings().faults; });
    EXPECT_EQ(armed.unplugAt, ModelUnplugPoint::AtBlock);
    EXPECT_EQ(armed.unplugBlock, 5u);
    panel.ArmFault(0);
    EXPECT_TRUE(
        NoFault(Device().WithModel([](CDeviceModel& model) { return model.Settings().faults; })));

    panel.SetFast(true);
    EXPECT_EQ(Clock::Speedup(), CDevicePanel::kFastSpeedup);
    panel.SetFast(false);
    EXPECT_EQ(Clock::Speedup(), 1u);
}

// An update has just brought the device to 3.13; the user types 3.10 and 3.11 and presses "Set
// versions" (which takes the focus from the fields) after a refresh has passed.
TEST_F(DemoPanelTest, RefreshKeepsAFieldEditedButNotYetSet) {
    PlugDevice("uamc=3.13,fwup=3.13");
    CDevicePanel panel(Device());
    panel.show();
    const QList<QLineEdit*> fields = panel.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    const char* const typed[] = {"3.10", "3.11"};
    for (int i = 0; i < 2; ++i) {
        fields[i]->setFocus();
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], typed[i]);
    }
    fields[1]->clearFocus();
    Device().WithModel([](CDeviceModel& model) {
        model.SetVersion(kKindUamc, "3.14");
        return 0;
    });
    const QList<QLabel*> labels = panel.findChildren<QLabel*>();
    ASSERT_TRUE(WaitFor([&] {
        return std::any_of(labels.begin(), labels.end(),
                           [](QLabel* label) { return label->text().contains("UAMC 3.14"); });
    })) << "the panel refreshed";
    EXPECT_EQ(fields[0]->text(), "3.10");
    EXPECT_EQ(fields[1]->text(), "3.11");

    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        if (button->text() == "Set versions") {
            button->click();
        }
    }
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindUamc); }),
              "3.10");
    EXPECT_EQ(Device().WithModel([](CDeviceModel& model) { return model.Version(kKindFwup); }),
              "3.11");
    // Once set, the fields follow the device again.
    Device().WithModel([](CDeviceModel& model) {
        model.SetVersion(kKindFwup, "3.15");
        return 0;
    });
    EXPECT_TRUE(WaitFor([&] { return fields[1]->text() == "3.15"; }));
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
        if (checked || panel == nullptr || !panel->isVisible()) {
            return;
        }
        checked = true;
        // The activation that showing the panel may bring has arrived once it is exposed.
        EXPECT_TRUE(WaitFor([panel] { return panel->windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
        mainWindow = CDialogFace::Widget(*demo.mainWindow);
        active = QApplication::activeWindow();
        CFirmUpProgressDlg progress;
        EXPECT_TRUE(progress.Create(demo.mainWindow));
        progress.ShowWindow(true);
        progress.CenterWindow();
        panelFrame = panel->frameGeometry();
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
