// After a failed update the window says why, follows the device as it comes back and lets the owner
// try again from the same window.
#include <QAbstractButton>
#include <algorithm>
#include <string>
#include <vector>

#include "demo/CDevicePanel.h"
#include "framework/qt/CDialogFace.h"
#include "tests/support/FaultCell.h"
#include "tests/ui/UiFixture.h"

namespace krm::test {
namespace {

constexpr const char* kFailed = "Failed to update firmware.";
constexpr const char* kNotConnected = "KRM-2468 is not connected. Connect it to try again.";
constexpr const char* kPressStartNormal = "KRM-2468 is connected. Press \"Start\" to try again.";
constexpr const char* kPressStartUpdate =
    "KRM-2468 is in update mode and can be updated again. Press \"Start\".";

// What a second try needs first.
enum class Before { Replug, Repair };

struct FailureCase {
    const char* name;
    std::string settings;
    const char* reason;       // the reason shown under the failure
    Before before;            // what brings the device back ready for a second update
    const char* versionBack;  // the current version box once the device is back
    const char* pressStart;   // the status line's second line then
};

std::vector<FailureCase> Cases();

class FailedUpdateTest : public UiFixture, public ::testing::WithParamInterface<FailureCase> {
  protected:
    static void Click(CDialog& dialog, int id) { dialog.ClickDlgItem(id); }
    static bool StartEnabled(const CDialog& dialog) {
        return dialog.IsDlgItemEnabled(CMainDlg::kStartButton);
    }
    static std::string Status(const CDialog& dialog) {
        return TextOf(dialog, CMainDlg::kStatusLine);
    }
    static std::string Reason(const CDialog& dialog) {
        QWidget* reason = CDialogFace::Control(dialog, CMainDlg::kFailureReason);
        return reason->isHidden() ? std::string() : TextOf(dialog, CMainDlg::kFailureReason);
    }
    static std::string Lines(const char* first, const char* second) {
        return std::string(first) + "\n" + second;
    }
    static void RunUpdate(CMainDlg& dialog) {
        Click(dialog, CMainDlg::kStartButton);
        ASSERT_EQ(dialog.State(), CMainDlg::Updating);
        ASSERT_TRUE(WaitFor([&] { return dialog.State() == CMainDlg::Finished; }, 120000));
    }
};

TEST_P(FailedUpdateTest, SaysWhyAndASecondTryFromTheSameWindowSucceeds) {
    const FailureCase& run = GetParam();
    PlugDevice(run.settings);
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    const int heightBefore = CDialogFace::Widget(*dialog)->height();

    RunUpdate(*dialog);
    EXPECT_EQ(dialog->StatusId(), 4006);
    EXPECT_TRUE(Status(*dialog).starts_with(kFailed)) << Status(*dialog);
    EXPECT_TRUE(ShowsWarning(*dialog, CMainDlg::kStatusLine));
    EXPECT_EQ(Reason(*dialog), run.reason);
    EXPECT_GT(CDialogFace::Widget(*dialog)->height(), heightBefore)
        << "no room was made for the reason";
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCloseButton), "Close");

    if (run.before == Before::Replug) {
        ASSERT_TRUE(WaitFor([&] { return Status(*dialog) == Lines(kFailed, kNotConnected); }))
            << Status(*dialog);
        EXPECT_FALSE(StartEnabled(*dialog));
        PlugDevice(run.settings);
    } else {
        Device().WithModel([](CDeviceModel& model) { model.SetFaults({}); });
    }
    // Back without being plugged in again: its versions are read all the same.
    ASSERT_TRUE(WaitFor([&] {
        return StartEnabled(*dialog) && Status(*dialog) == Lines(kFailed, run.pressStart) &&
               TextOf(*dialog, CMainDlg::kCurrentVersionBox) == run.versionBack;
    })) << Status(*dialog)
        << " | " << TextOf(*dialog, CMainDlg::kCurrentVersionBox);
    EXPECT_EQ(Reason(*dialog), run.reason) << "the reason stays";
    EXPECT_EQ(dialog->State(), CMainDlg::Finished);

    RunUpdate(*dialog);
    EXPECT_EQ(Status(*dialog), "Firmware has been updated.");
    EXPECT_EQ(Reason(*dialog), "");
    EXPECT_EQ(CDialogFace::Widget(*dialog)->height(), heightBefore);
    EXPECT_FALSE(StartEnabled(*dialog));
    EXPECT_FALSE(dialog->IsDlgItemEnabled(CMainDlg::kUpdatedVersionBox));
    ASSERT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.13"; }));
    EXPECT_TRUE(Device().WithModel([](CDeviceModel& model) {
        return model.Mode() == ModelMode::Normal && model.Version(kKindUamc) == "3.13" &&
               model.Version(kKindFwup) == "3.13";
    }));
    CloseMainDialog(dialog);
}

constexpr int kComesBackInNormalMode = 5;  // in the demo panel's list

// The device comes back by itself in normal mode while the update waits for update mode: after
// the failure it stays on the bus, and its version is read and shown all the same.
TEST_F(UiFixture, DeviceBackInNormalModeShowsItsVersionAfterTheFailure) {
    PlugDevice("uamc=3.12,fwup=3.12");
    CDevicePanel panel(Device());
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    panel.ArmFault(kComesBackInNormalMode);
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    const bool onBus = Device().WithModel(
        [](CDeviceModel& model) { return model.IsOnBus() && model.Mode() == ModelMode::Normal; });
    ASSERT_TRUE(onBus);
    EXPECT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.12"; }))
        << "the box reads \"" << TextOf(*dialog, CMainDlg::kCurrentVersionBox) << "\"";
    CloseMainDialog(dialog);
}

// An older UAMC than the carried one, with the fault of the fault table's cell `cell`.
std::string OlderAnd(const char* cell) {
    return "uamc=3.12," + FaultCellNamed(cell).settings;
}

std::vector<FailureCase> Cases() {
    return {FailureCase{"UnpluggedAtBlockFive", "uamc=3.12,unplug=block:5",
                        "KRM-2468 was disconnected or stopped answering during the update.",
                        Before::Replug, "---", kPressStartUpdate},
            FailureCase{"LastBlockRefused", "uamc=3.12,last-block-result=3",
                        "KRM-2468 refused a block of the firmware.", Before::Repair, "3.12",
                        kPressStartNormal},
            FailureCase{"UnpluggedWhileFinishing", OlderAnd("UnplugDuringFinish"),
                        "KRM-2468 was disconnected or stopped answering during the update.",
                        Before::Replug, "---", kPressStartUpdate},
            FailureCase{"RestartRequestNotAnswered", "uamc=3.12,drop=0x0001",
                        "KRM-2468 was disconnected or stopped answering during the update.",
                        Before::Repair, "---", kPressStartUpdate},
            FailureCase{"NeverReturnsAfterTheRestart", OlderAnd("UnplugDuringRestart"),
                        "KRM-2468 did not come back in update mode after the restart.",
                        Before::Replug, "---", kPressStartUpdate},
            FailureCase{"ComesBackInNormalMode", OlderAnd("NeverInUpdateMode"),
                        "KRM-2468 did not come back in update mode after the restart.",
                        Before::Repair, "3.12", kPressStartNormal},
            FailureCase{"VersionsDoNotMatch", OlderAnd("KeepsOldFirmware"),
                        "The versions read back do not match: UAMC reads 3.12 after 3.13 was "
                        "written.",
                        Before::Repair, "3.12", kPressStartNormal}};
}

// The demo panel's faults are the ones an owner tries: each of them is in the table.
TEST(FailedUpdateCases, CoverEveryFaultOfTheDemoPanel) {
    for (const CDevicePanel::FaultChoice& fault : CDevicePanel::kFaults) {
        const std::string settings = fault.settings;
        const std::vector<FailureCase> cases = Cases();
        EXPECT_TRUE(settings.empty() ||
                    std::any_of(cases.begin(), cases.end(),
                                [&](const FailureCase& run) {
                                    return run.settings.ends_with("," + settings);
                                }))
            << fault.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedUpdateTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                             return param.param.name;
                         });

}  // namespace
}  // namespace krm::test
