// A package file dropped on the main window replaces the carried one only when it is whole and
// every component in it passes its check; anything else shows 5002 and leaves the window as it
// was. Files arrive as from a file manager: dragged over the window and let go.
#include <QAbstractButton>
#include <QTemporaryDir>
#include <vector>

#include "framework/qt/CDialogFace.h"
#include "resources/CarriedPackage.h"
#include "resources/PackageBuilder.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "ui/CFirmUpProgressDlg.h"

namespace krm::test {
namespace {

class DroppedPackageTest : public UiFixture {
  protected:
    static void Drop(CMainDlg& dialog, const QString& path) {
        EXPECT_TRUE(UserInput::DropFile(CDialogFace::Widget(dialog), path)) << "drop refused";
    }
    static std::vector<uint8_t> Newer() {
        return PackageBuilder()
            .Add(ComponentBuilder(PackageKind::Uamc, 8192).Version("3.14"))
            .Add(ComponentBuilder(PackageKind::Fwup, 4096).Version("3.14"))
            .Build();
    }

    QString Write(const char* name, const std::vector<uint8_t>& bytes) {
        const QString path = directory_.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(TemporaryPackage::Write(path.toStdString(), bytes));
        return path;
    }

    QTemporaryDir directory_;
};

TEST_F(DroppedPackageTest, NewerPackageReplacesTheCarriedOne) {
    PlugDevice("uamc=3.13,fwup=3.13");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    Drop(*dialog, Write("パッケージ-3.14.bin", Newer()));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.14");
    EXPECT_EQ(dialog->Slots()[kKindUamc].length, 8192u);
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kCurrentVersionBox), "3.13");
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    CloseMainDialog(dialog);
}

TEST_F(DroppedPackageTest, RefusedFilesShowTheErrorAndChangeNothing) {
    const auto corrupt =
        PackageBuilder()
            .Add(ComponentBuilder(PackageKind::Uamc, 8192).Version("3.14"))
            .Add(ComponentBuilder(PackageKind::Fwup, 4096).Version("3.14").CorruptCheckWord())
            .Build();
    const std::vector<uint8_t> garbage(5000, 0x5A);
    const QString refused[] = {Write("corrupt.bin", corrupt), Write("garbage.bin", garbage),
                               Write("empty.bin", {}), directory_.filePath("missing.bin")};
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4001; }));
    for (const QString& path : refused) {
        ModalDriver::BoxSeen box;
        modals.Then(ModalDriver::RecordBox(&box, "OK"));
        Drop(*dialog, path);
        EXPECT_EQ(box.text, "Failed to format the updating firmware.") << path.toStdString();
        EXPECT_TRUE(box.errorIcon);
        EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.13");
        EXPECT_EQ(dialog->Slots()[kKindUamc].length, 2'740'312u);
        EXPECT_EQ(dialog->State(), CMainDlg::Ready);
        EXPECT_EQ(dialog->StatusId(), 4001);
    }
    CloseMainDialog(dialog);
}

// The carried package cut inside FWUP: its UAMC is whole and sound, the package is not.
TEST_F(DroppedPackageTest, CutPackageIsRefusedAndTheLoadedOneStays) {
    constexpr size_t kCut = 2'900'000;
    const int fwupUpdatedBox = CMainDlg::kGridIds[1][1];
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4001; }));
    const auto loaded = PackageBuilder()
                            .Add(ComponentBuilder(PackageKind::Uamc, 8192).Version("3.14"))
                            .Add(ComponentBuilder(PackageKind::Fwup, 4096).Version("3.15"))
                            .Build();
    Drop(*dialog, Write("loaded.bin", loaded));
    ASSERT_EQ(TextOf(*dialog, fwupUpdatedBox), "3.15");
    std::vector<uint8_t> cut = BuildCarriedPackage();
    cut.resize(kCut);

    ModalDriver::BoxSeen box;
    modals.Then(ModalDriver::RecordBox(&box, "OK"));
    Drop(*dialog, Write("cut.bin", cut));
    EXPECT_EQ(box.text, "Failed to format the updating firmware.");
    EXPECT_TRUE(box.errorIcon);
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.14");
    EXPECT_EQ(TextOf(*dialog, fwupUpdatedBox), "3.15");
    EXPECT_EQ(dialog->Slots()[kKindUamc].length, 8192u);
    EXPECT_EQ(dialog->Slots()[kKindFwup].length, 4096u);
    EXPECT_EQ(dialog->State(), CMainDlg::Ready);
    CloseMainDialog(dialog);
}

// Only files of this computer are taken, and only by a window that takes drops.
TEST_F(DroppedPackageTest, OtherDropsAreRefusedBeforeTheyReachTheWindow) {
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4001; }));
    const QString newer = Write("newer.bin", Newer());
    EXPECT_FALSE(
        UserInput::DropUrls(CDialogFace::Widget(*dialog), {QUrl("https://example.com/newer.bin")}));
    EXPECT_FALSE(UserInput::DropUrls(CDialogFace::Widget(*dialog), {}));
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    progress.ShowWindow(true);
    EXPECT_FALSE(UserInput::DropFile(CDialogFace::Widget(progress), newer));
    progress.DestroyWindow();
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.13");
    // The window itself takes it.
    EXPECT_TRUE(UserInput::DropFile(CDialogFace::Widget(*dialog), newer));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.14");
    CloseMainDialog(dialog);
}

// The update thread writes from the loaded package: a drop while it runs would free what it
// reads. The drop is refused and the device gets the package the update started with.
TEST_F(DroppedPackageTest, DropWhileTheUpdateRunsIsRefusedAndTheUpdateWritesItsPackage) {
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    Drop(*dialog, Write("matrix.bin", MatrixPackage()));
    ASSERT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), kMatrixVersion);
    const QString newer = Write("newer.bin", Newer());

    dialog->ClickDlgItem(CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    // The window has not yet handled a message since the start: the update cannot have ended.
    EXPECT_FALSE(UserInput::DropFile(CDialogFace::Widget(*dialog), newer));
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), kMatrixVersion);
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 120000));
    EXPECT_EQ(dialog->StatusId(), 4005);
    EXPECT_EQ(Device().WithModel(
                  [](const CDeviceModel& model) { return DifferenceFromMatrixPackage(model); }),
              "");
    // Once it has ended, drops are taken again.
    Drop(*dialog, newer);
    EXPECT_EQ(TextOf(*dialog, CMainDlg::kUpdatedVersionBox), "3.14");
    CloseMainDialog(dialog);
}

}  // namespace
}  // namespace krm::test
