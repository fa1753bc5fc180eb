// "Save a report..." in the main window's context menu: the file holds what the window knows (the
// device's versions, the last Start's checks, the last update's steps, the trace of its bus) and
// never the device's serial number; Cancel and a failed write leave nothing behind, and the item
// is greyed while an update runs. With KRM_UI_REPORT_DIR set, the saved files stay there for the
// schema check (report-schema.sh).
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/CBusTrace.h"
#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "preflight/Preflight.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScratchTree.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "tests/workers/SpedUpClockTest.h"
#include "ui/AppText.h"
#include "ui/StartCheck.h"
#include "ui/Utf8Text.h"

namespace krm::test {
namespace {

constexpr const char* kSerial = "KRMSERIAL0042";

class ReportSaveTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The window's process traces its bus as the application does.
        trace_.emplace();
        const char* kept = std::getenv("KRM_UI_REPORT_DIR");
        folder_ = kept != nullptr ? QString::fromLocal8Bit(kept) : scratch_.path();
    }
    void TearDown() override {
        trace_.reset();
        UiFixture::TearDown();
    }

    static bool StatusIs(const CMainDlg& dialog, int id) { return dialog.StatusId() == id; }
    static QString ItemText() {
        return QString::fromStdString(LoadText(CMainDlg::kSaveReportItemText));
    }
    static bool ItemEnabled(CMainDlg& dialog) {
        for (const CSystemMenu::Item& item : dialog.SystemMenu().VisibleItems()) {
            if (item.id == CMainDlg::kSaveReportCommand) {
                return item.enabled;
            }
        }
        ADD_FAILURE() << "no report item in the context menu";
        return false;
    }
    // The window on the device once it has read its versions (on the clock at real speed, as in
    // UpdateRunTest).
    std::unique_ptr<CUpdaterDlg> OpenOnReadDevice() {
        Clock::SetSpeedup(1);
        auto dialog = OpenMainDialog();
        EXPECT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
        Clock::SetSpeedup(SpedUpClock::kSpeedup);
        return dialog;
    }
    // Saves through the context menu under `name` and answers the box that follows.
    ModalDriver::BoxSeen SaveThroughMenu(CMainDlg& dialog, const QString& path) {
        ModalDriver::BoxSeen box;
        modals.Then(ModalDriver::SaveAs(path.toStdString()));
        modals.Then(ModalDriver::RecordBox(&box, "OK"));
        EXPECT_TRUE(UserInput::ChooseFromContextMenu(CDialogFace::Widget(dialog), ItemText()));
        return box;
    }
    static std::string Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QStringList FilesInFolder() const {
        return QDir(folder_).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir scratch_;
    QString folder_;
    std::optional<CBusTrace> trace_;
};

TEST_F(ReportSaveTest, SavedReportsHoldTheDeviceTheChecksAndTheUpdateButNoSerialNumber) {
    PlugDevice(std::string("uamc=3.12,fwup=3.12,serial=") + kSerial);
    auto dialog = OpenOnReadDevice();

    // Before any Start: the checks are made for the report, and no update is told.
    const QString before = QDir(folder_).filePath("window-before-update.json");
    const ModalDriver::BoxSeen saved = SaveThroughMenu(*dialog, before);
    EXPECT_EQ(saved.text, Utf8Text::Fill(LoadText(CMainDlg::kReportSaved), {before.toStdString()}));
    EXPECT_FALSE(saved.errorIcon);
    const std::string first = Read(before);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find(kSerial), std::string::npos);
    const auto firstJson = nlohmann::json::parse(first, nullptr, false);
    ASSERT_FALSE(firstJson.is_discarded());
    EXPECT_EQ(firstJson["device"]["versions"]["UAMC"], "3.12");
    EXPECT_EQ(firstJson["device"]["versions"]["FWUP"], "3.12");
    EXPECT_EQ(firstJson["device"]["mode"], "normal");
    EXPECT_EQ(firstJson["package"]["source"], "carried");
    EXPECT_FALSE(firstJson["preflight"].empty());
    EXPECT_TRUE(firstJson["update"].is_null());
    EXPECT_FALSE(firstJson["trace"]["lines"].empty()) << "the version reads crossed the bus";

    dialog->ClickDlgItem(CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    EXPECT_FALSE(ItemEnabled(*dialog));
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 60000));
    EXPECT_TRUE(ItemEnabled(*dialog));
    ASSERT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.13"; }));

    const QString after = QDir(folder_).filePath("window-after-update.json");
    SaveThroughMenu(*dialog, after);
    const std::string second = Read(after);
    EXPECT_EQ(second.find(kSerial), std::string::npos);
    const auto json = nlohmann::json::parse(second, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["device"]["versions"]["UAMC"], "3.13");
    EXPECT_EQ(json["device"]["versions"]["FWUP"], "3.13");
    EXPECT_EQ(json["update"]["ended"], true);
    EXPECT_EQ(json["update"]["status"], 0);
    std::vector<std::string> steps;
    for (const auto& step : json["update"]["steps"]) {
        steps.push_back(
            step["phase"].get<std::string>() +
            (step["component"].is_null() ? "" : " " + step["component"].get<std::string>()));
    }
    EXPECT_EQ(steps,
              (std::vector<std::string>{"entering-update-mode", "waiting-for-device",
                                        "writing UAMC", "finishing UAMC", "writing FWUP",
                                        "finishing FWUP", "leaving-update-mode", "confirming"}));
    EXPECT_GT(json["trace"]["lines"].size(), firstJson["trace"]["lines"].size());
    EXPECT_EQ(FilesInFolder().filter(".part").size(), 0);
    CloseMainDialog(dialog);
}

// The checks of the last Start, as they were then, rather than made again: the battery, low at
// Start, is gone when the report is saved.
TEST_F(ReportSaveTest, ReportHoldsTheChecksOfTheLastStart) {
    ScratchTree tree;
    tree.Write("power_supply/BAT0/type", "Battery\n");
    tree.Write("power_supply/BAT0/capacity", "12\n");
    tree.Write("power_supply/BAT0/status", "Discharging\n");
    PreflightSetup onBattery = PreflightSetup::System();
    onBattery.powerSupplyRoot = tree.Root() / "power_supply";
    StartCheck::InstallSetup(&onBattery);
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenOnReadDevice();
    modals.Then(ModalDriver::ClickButtonWithText("Cancel"));
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Ready);
    PreflightSetup mains = PreflightSetup::System();
    mains.powerSupplyRoot = "/nonexistent/power_supply";
    StartCheck::InstallSetup(&mains);

    const QString path = QDir(scratch_.path()).filePath("report.json");
    SaveThroughMenu(*dialog, path);
    const auto json = nlohmann::json::parse(Read(path), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    std::string power;
    for (const auto& check : json["preflight"]) {
        if (check["id"] == Preflight::kPower) {
            power = check["verdict"].get<std::string>();
        }
    }
    EXPECT_EQ(power, "warning");
    CloseMainDialog(dialog);
}

TEST_F(ReportSaveTest, CancelWritesNothing) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenOnReadDevice();
    // A name typed, then Cancel.
    const QString path = QDir(scratch_.path()).filePath("report.json");
    modals.Then([path](QWidget* fileDialog) {
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        fileDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_TRUE(UserInput::ChooseFromContextMenu(CDialogFace::Widget(*dialog), ItemText()));
    EXPECT_EQ(modals.Seen(), 2) << "the licence, then the file dialog alone";
    EXPECT_TRUE(QDir(scratch_.path()).isEmpty());
    CloseMainDialog(dialog);
}

// A folder that is not there, and one whose name is taken by a file (a folder that refuses the
// write even to root).
class ReportWriteFailureTest : public ReportSaveTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(ReportWriteFailureTest, ShowsWhyAndWritesNothing) {
    QFile plainFile(QDir(scratch_.path()).filePath("plain-file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenOnReadDevice();
    const QString path = QDir(scratch_.path()).filePath(GetParam());
    const ModalDriver::BoxSeen box = SaveThroughMenu(*dialog, path);
    EXPECT_TRUE(box.errorIcon);
    const std::string firstLine =
        Utf8Text::Fill(LoadText(CMainDlg::kReportNotSaved), {path.toStdString()}) + "\n";
    EXPECT_TRUE(box.text.starts_with(firstLine)) << box.text;
    EXPECT_GT(box.text.size(), firstLine.size()) << "the system's reason";
    EXPECT_EQ(QDir(scratch_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"plain-file"});
    CloseMainDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Folders, ReportWriteFailureTest,
                         ::testing::Values("missing-folder/report.json", "plain-file/report.json"),
                         [](const auto& param) { return CaseName(param.param); });

}  // namespace
}  // namespace krm::test
