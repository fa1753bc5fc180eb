// The progress window: its texts, the red bold warning, the bar, and nothing that closes it.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "framework/CDialog.h"
#include "tests/ui/UiFixture.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/StatusFont.h"

namespace krm::test {
namespace {

class ProgressDialogTest : public UiFixture, public ::testing::WithParamInterface<int> {
  protected:
    static void Send(CDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(dialog.Widget(), &press);
    }
};

TEST_P(ProgressDialogTest, ShowsTheWarningInRedAndBoldAndCannotBeClosed) {
    SetLanguage(GetParam());
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    progress.ShowWindow(true);
    const char* titles[] = {"KRM-2468 Firmware updating...",
                            "KRM-2468 ファームウェア アップデート中...",
                            "KRM-2468 固件正在更新..."};
    const char* warnings[] = {"!!! DON'T DISCONNECT THE KRM-2468 FROM THE USB PORT !!!",
                              "!!! USBポートからKRM-2468を抜かないでください !!!",
                              "!!! 不要断开 KRM-2468 与 USB 端口的连接 !!!"};
    EXPECT_EQ(progress.WindowText(), QString::fromUtf8(titles[GetParam()]));
    auto* warning = qobject_cast<QLabel*>(progress.GetDlgItem(CFirmUpProgressDlg::kWarningText));
    EXPECT_EQ(progress.GetDlgItemText(CFirmUpProgressDlg::kWarningText),
              QString::fromUtf8(warnings[GetParam()]));
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), StatusFont::kWarningColor);
    EXPECT_EQ(warning->font().weight(), progress.Widget()->font().weight() + 300);
    EXPECT_FALSE(progress.Widget()->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    Send(progress, Qt::Key_Return);
    Send(progress, Qt::Key_Escape);
    Send(progress, Qt::Key_F4, Qt::AltModifier);
    progress.Widget()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress.HasWindow());
    EXPECT_TRUE(progress.Widget()->isVisible());
    progress.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgressDialogTest, ::testing::Values(0, 1, 2));

TEST_F(UiFixture, ProgressMessagesMoveTheBarWithinItsRange) {
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    EXPECT_EQ(progress.ProgressPosition(), 0);
    const std::pair<uintptr_t, int> steps[] = {{40, 40}, {150, 100}, {0, 0}, {100, 100}, {7, 7}};
    for (const auto& [posted, shown] : steps) {
        ASSERT_TRUE(
            CDialog::Post(progress.Handle(), CFirmUpProgressDlg::kProgressMessage, posted, 0));
        ASSERT_TRUE(WaitFor([&] { return progress.ProgressPosition() == shown; })) << posted;
    }
    const WindowHandle gone = progress.Handle();
    progress.DestroyWindow();
    EXPECT_FALSE(CDialog::Post(gone, CFirmUpProgressDlg::kProgressMessage, 50, 0));
}

}  // namespace
}  // namespace krm::test
