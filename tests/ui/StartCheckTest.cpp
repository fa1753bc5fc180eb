// Start runs the preflight checks before anything is sent to the device: a blocking finding ends
// the start with the fix, a warning leaves the choice to the user.
#include <QAbstractButton>
#include <memory>
#include <string>

#include "preflight/PreflightSetup.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/support/ScratchTree.h"
#include "tests/ui/UiFixture.h"
#include "ui/StartCheck.h"

namespace krm::test {
namespace {

class StartCheckTest : public UiFixture {
  protected:
    static void Click(CDialog& dialog, int id) { dialog.ClickDlgItem(id); }

    // The window on a device that needs the update, ready for Start.
    std::unique_ptr<CUpdaterDlg> OpenReady() {
        PlugDevice("uamc=3.12,fwup=3.12");
        auto dialog = OpenMainDialog();
        EXPECT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
        return dialog;
    }

    // The computer on its battery with 12 % left.
    void RunOnLowBattery() {
        tree_.Write("power_supply/AC/type", "Mains\n");
        tree_.Write("power_supply/AC/online", "0\n");
        tree_.Write("power_supply/BAT0/type", "Battery\n");
        tree_.Write("power_supply/BAT0/capacity", "12\n");
        tree_.Write("power_supply/BAT0/status", "Discharging\n");
        PreflightSetup setup = PreflightSetup::System();
        setup.powerSupplyRoot = tree_.Root() / "power_supply";
        StartCheck::InstallSetup(&setup);
    }

    // Nothing reached the device after Start: it was not restarted, nothing was written.
    bool DeviceUntouched() {
        return Device().WithModel([](CDeviceModel& model) {
            return model.IsOnBus() && model.Mode() == ModelMode::Normal &&
                   model.StoredImage(kKindUamc).empty();
        });
    }

    ScratchTree tree_;
};

TEST_F(StartCheckTest, AnotherProgramUpdatingTheDeviceBlocksStartWithTheFix) {
    auto dialog = OpenReady();
    // The window hears of it only once it handles its messages again, after the click.
    LockHolderProcess other(Device().Place());
    ASSERT_TRUE(other.Holds()) << other.Answer();
    ModalDriver::BoxSeen box;
    modals.Then(ModalDriver::RecordBox(&box, "OK"));
    Click(*dialog, CMainDlg::kStartButton);

    EXPECT_EQ(box.text,
              "KRM-2468 cannot be updated now:\n\nAnother program is updating this KRM-2468.\n"
              "Wait until it has finished, then press \"Start\" again.");
    EXPECT_TRUE(box.errorIcon);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_NE(dialog->State(), CMainDlg::Updating);
    EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
    EXPECT_TRUE(DeviceUntouched());
    CloseMainDialog(dialog);
}

struct WarningCase {
    const char* name;
    const char* press;
    bool goesOn;
};

class StartWarningTest : public StartCheckTest,
                         public ::testing::WithParamInterface<WarningCase> {};

TEST_P(StartWarningTest, LowBatteryAsksAndOnlyOkGoesOn) {
    RunOnLowBattery();
    auto dialog = OpenReady();
    ModalDriver::BoxSeen box;
    modals.Then(ModalDriver::RecordBox(&box, GetParam().press));
    Click(*dialog, CMainDlg::kStartButton);

    EXPECT_EQ(box.text,
              "Before the update, please check:\n\nThe computer runs on its battery, with 12 % "
              "left.\nConnect the power adapter before the update.\n\nStart the update anyway?");
    EXPECT_TRUE(box.warningIcon);
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    if (!GetParam().goesOn) {
        EXPECT_EQ(dialog->State(), CMainDlg::Ready);
        EXPECT_EQ(dialog->StatusId(), 4000);
        EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
        EXPECT_TRUE(DeviceUntouched());
        CloseMainDialog(dialog);
        return;
    }
    EXPECT_EQ(dialog->State(), CMainDlg::Updating);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), 4005);
    CloseMainDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Answers, StartWarningTest,
                         ::testing::Values(WarningCase{"Cancel", "Cancel", false},
                                           WarningCase{"Ok", "OK", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// In Japanese and Chinese the box is worded in the window's language.
TEST_F(StartCheckTest, FindingsFollowTheLanguage) {
    RunOnLowBattery();
    SetLanguage(1);
    auto dialog = OpenReady();
    ModalDriver::BoxSeen box;
    modals.Then(ModalDriver::RecordBox(&box, "キャンセル"));
    Click(*dialog, CMainDlg::kStartButton);
    EXPECT_EQ(box.text,
              "更新の前に、次の点を確認してください。\n\n"
              "コンピューターはバッテリーで動作しており、残量は12%です。\n"
              "更新の前に電源アダプターを接続してください。\n\n"
              "このまま更新を開始しますか？");
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    CloseMainDialog(dialog);
}

}  // namespace
}  // namespace krm::test
