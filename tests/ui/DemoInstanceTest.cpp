// The demo and the updater each keep their own single-instance marker: one does not keep the other
// from starting, while a second copy of either is still refused.
#include <QMessageBox>
#include <cstdlib>
#include <memory>

#include "app/CUpdaterApp.h"
#include "demo/CDemoApp.h"
#include "tests/ui/UiFixture.h"

namespace krm::test {
namespace {

struct InstanceCase {
    const char* name;
    bool firstIsDemo;
    bool secondIsDemo;
    bool secondRuns;
};

class DemoInstanceTest : public UiFixture, public ::testing::WithParamInterface<InstanceCase> {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        setenv("LC_ALL", "C", 1);
        PlugDevice("uamc=3.12,fwup=3.12");
    }

    void TearDown() override {
        unsetenv("LC_ALL");
        UiFixture::TearDown();
    }

    std::unique_ptr<CUpdaterApp> MakeApp(bool demo) {
        if (demo) {
            return std::make_unique<CDemoApp>(Device());
        }
        return std::make_unique<CUpdaterApp>();
    }

    // Whatever opens first ends the run: a message box is recorded and closed, the licence
    // declined.
    static ModalDriver::Action EndFirstWindow(QString* boxText) {
        return [boxText](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                *boxText = box->text();
                box->done(QMessageBox::Ok);
                return;
            }
            ModalDriver::ClickControl(2)(modal);
        };
    }
};

TEST_P(DemoInstanceTest, SecondProgramStartsOnlyBesideTheOtherOne) {
    const InstanceCase& run = GetParam();
    QString firstBox;
    modals.Then(EndFirstWindow(&firstBox));
    const std::unique_ptr<CUpdaterApp> first = MakeApp(run.firstIsDemo);
    ASSERT_EQ(first->Run(), 2) << "the first copy declines its licence";
    ASSERT_EQ(firstBox.toStdString(), "");

    // The first copy's object lives on, and with it its marker.
    QString secondBox;
    modals.Then(EndFirstWindow(&secondBox));
    const std::unique_ptr<CUpdaterApp> second = MakeApp(run.secondIsDemo);
    if (run.secondRuns) {
        EXPECT_EQ(second->Run(), 2);
        EXPECT_EQ(secondBox.toStdString(), "");
    } else {
        EXPECT_EQ(second->Run(), CWinApp::kNotRunExitCode);
        EXPECT_EQ(secondBox.toStdString(), "KRM-2468 FW-Updater is already running.");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoInstanceTest,
                         ::testing::Values(InstanceCase{"UpdaterBesideTheDemo", true, false, true},
                                           InstanceCase{"DemoBesideTheUpdater", false, true, true},
                                           InstanceCase{"SecondDemo", true, true, false}),
                         [](const ::testing::TestParamInfo<InstanceCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace krm::test
