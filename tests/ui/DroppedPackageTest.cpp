// A package file dropped on the main window replaces the carried one only when it is whole and
// every component in it passes its check; anything else shows 5002 and leaves the window as it
// was.
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "resources/CarriedPackage.h"
#include "resources/PackageBuilder.h"
#include "tests/ui/UiFixture.h"

namespace krm::test {
namespace {

class DroppedPackageTest : public UiFixture {
  protected:
    // CMainDlg::OnDropFiles is what the window's drop handler calls.
    struct DropTarget : CUpdaterDlg {
        using CMainDlg::OnDropFiles;
    };
    static void Drop(DropTarget& dialog, const QString& path) { dialog.OnDropFiles({path}); }

    QString Write(const char* name, const std::vector<uint8_t>& bytes) {
        const QString path = directory_.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    QTemporaryDir directory_;
};

TEST_F(DroppedPackageTest, NewerPackageReplacesTheCarriedOne) {
    PlugDevice("uamc=3.13,fwup=3.13");
    auto dialog = OpenMainDialog<DropTarget>();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    const auto newer = PackageBuilder()
                           .Add(ComponentBuilder(PackageKind::Uamc, 8192).Version("3.14"))
                           .Add(ComponentBuilder(PackageKind::Fwup, 4096).Version("3.14"))
                           .Build();
    Drop(*dialog, Write("パッケージ-3.14.bin", newer));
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
    auto dialog = OpenMainDialog<DropTarget>();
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
    auto dialog = OpenMainDialog<DropTarget>();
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

}  // namespace
}  // namespace krm::test
