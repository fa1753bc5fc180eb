// The result of an update that arrives while the window is minimised asks for the user's
// attention, and the window comes to the front once it is restored; a result the user watches
// arrives in front, as before.
#include <QAbstractButton>
#include <QApplication>
#include <vector>

#include "framework/qt/CDialogFace.h"
#include "framework/qt/CWindowAlert.h"
#include "tests/ui/UiFixture.h"

namespace krm::test {
namespace {

struct AttentionCase {
    const char* name;
    bool minimised;
};

class AttentionTest : public UiFixture, public ::testing::WithParamInterface<AttentionCase> {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        CWindowAlert::InstallSink([this](QWidget* window) { alerts.push_back(window); });
    }
    void TearDown() override {
        CWindowAlert::InstallSink({});
        UiFixture::TearDown();
    }
    std::vector<QWidget*> alerts;
};

TEST_P(AttentionTest, ResultReachesTheUserWhereverTheWindowIs) {
    inhibitSource.refuse = false;
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->StatusId() == 4000; }));
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    ASSERT_EQ(dialog->State(), CMainDlg::Updating);
    QWidget* window = CDialogFace::Widget(*dialog);
    if (GetParam().minimised) {
        window->showMinimized();
    }

    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 60000));
    if (GetParam().minimised) {
        EXPECT_EQ(alerts, std::vector<QWidget*>{window});
        EXPECT_TRUE(window->isMinimized());
        window->showNormal();
    } else {
        EXPECT_TRUE(alerts.empty());
    }
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
    EXPECT_TRUE((dialog->GetFocusedDlgItem() == CMainDlg::kCloseButton));
    CloseMainDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Windows, AttentionTest,
                         ::testing::Values(AttentionCase{"Watched", false},
                                           AttentionCase{"Minimised", true}),
                         [](const ::testing::TestParamInfo<AttentionCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace krm::test
