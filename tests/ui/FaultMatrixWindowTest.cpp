// Every fault of the emulator's plan at every point of an update, through the window: the status
// the update posts, the status line afterwards, and a second update from a new window; after
// each success, what the device stores and runs.
#include <QAbstractButton>
#include <QTemporaryDir>
#include <iostream>
#include <optional>

#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"

namespace krm::test {
namespace {

// The window the application opens, with the status its update thread posted.
class ResultRecordingDlg : public CUpdaterDlg {
  public:
    std::optional<int> result;

  protected:
    void ShowResult(int status) override {
        result = status;
        CMainDlg::ShowResult(status);
    }
};

// The status line and the buttons once the result has arrived.
struct WindowOutcome {
    int result = 1;
    int statusId = 0;
    bool warning = false;
    std::string closeText;
    std::string reason;  // under the status line; empty while hidden

    std::string Text() const {
        return std::to_string(statusId) + (warning ? " red bold" : " plain") + ", " + closeText;
    }
};

class WindowFaultMatrixTest : public UiFixture, public ::testing::WithParamInterface<FaultCell> {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(directory_.isValid());
        package_ = directory_.filePath("matrix.bin");
        ASSERT_TRUE(TemporaryPackage::Write(package_.toStdString(), MatrixPackage()));
    }

    // A new window on the device: the package dropped on it, Start, the result; then closed with
    // Esc, which ends the program with exit code 2.
    void Update(WindowOutcome* outcome, uint32_t speedup) {
        Clock::SetSpeedup(kMatrixFindSpeedup);
        auto dialog = OpenMainDialog<ResultRecordingDlg>();
        ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
        ASSERT_TRUE(UserInput::DropFile(CDialogFace::Widget(*dialog), package_));
        ASSERT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), kMatrixVersion);
        const auto& versions = dialog->DeviceVersions();
        if (versions[kKindUamc] == kMatrixVersion && versions[kKindFwup] == kMatrixVersion) {
            modals.Then(ModalDriver::ClickButtonWithText("OK"));  // "No update needed"
        }
        dialog->ClickDlgItem(CMainDlg::kStartButton);
        ASSERT_EQ(dialog->State(), CMainDlg::Updating);
        Clock::SetSpeedup(speedup);
        ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
        ASSERT_TRUE(dialog->result.has_value());
        outcome->result = *dialog->result;
        outcome->statusId = dialog->StatusId();
        outcome->warning = ShowsWarning(*dialog, CMainDlg::kStatusLine);
        outcome->closeText = TextOf(*dialog, CMainDlg::kCloseButton);
        if (!!dialog->IsDlgItemVisible(CMainDlg::kFailureReason)) {
            outcome->reason = TextOf(*dialog, CMainDlg::kFailureReason);
        }
        EXPECT_FALSE(dialog->ProgressDialog().HasWindow());
        // After a failure Start comes back with the device, which may already be there.
        if (outcome->result == 0) {
            EXPECT_FALSE(dialog->IsDlgItemEnabled(CMainDlg::kStartButton));
        }
        Clock::SetSpeedup(kMatrixFindSpeedup);
        UserInput::PressKey(Qt::Key_Escape);
        EXPECT_EQ(NextQuitCode(), 2);
        CloseMainDialog(dialog);
    }

    // What the device stores and runs, against the package.
    std::string HeldAgainstPackage() {
        return Device().WithModel(
            [](const CDeviceModel& model) { return DifferenceFromMatrixPackage(model); });
    }

    static void ExpectShown(const WindowOutcome& outcome) {
        EXPECT_EQ(outcome.statusId, outcome.result == 0 ? 4005 : 4006);
        EXPECT_EQ(outcome.warning, outcome.result != 0);
        EXPECT_EQ(outcome.closeText, "Close");
        EXPECT_EQ(outcome.reason.empty(), outcome.result == 0) << outcome.reason;
    }

    QTemporaryDir directory_;
    QString package_;
};

TEST_P(WindowFaultMatrixTest, ShowsThePromisedResultAndTheDeviceTakesASecondUpdate) {
    const FaultCell& cell = GetParam();
    PlugDevice(cell.settings);

    WindowOutcome first;
    Update(&first, cell.speedup);
    EXPECT_TRUE(cell.Expects(first.result))
        << "got " << first.result << ", expected " << cell.ExpectedText();
    ExpectShown(first);
    if (first.result == 0) {
        EXPECT_EQ(HeldAgainstPackage(), "") << "after the first update's success";
    }

    if (cell.afterwards == Afterwards::Replug) {
        PlugDevice(cell.settings);
    } else if (cell.afterwards == Afterwards::Repair) {
        Device().WithModel([](CDeviceModel& model) { model.SetFaults({}); });
    }
    WindowOutcome second;
    Update(&second, cell.speedup);
    EXPECT_EQ(second.result, 0);
    ExpectShown(second);
    EXPECT_EQ(HeldAgainstPackage(), "") << "after the second update's success";

    std::cout << cell.Row("window", first.result, first.Text(), second.result) << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Matrix, WindowFaultMatrixTest, ::testing::ValuesIn(FaultCells()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace krm::test
