// The demo's "Emulated device" panel drives the emulated KRM-2468 the window sees.
#include <QCheckBox>
#include <QLineEdit>

#include "demo/CDevicePanel.h"
#include "emulator/CModelSettingsParser.h"
#include "platform/Clock.h"
#include "tests/ui/UiFixture.h"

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

}  // namespace
}  // namespace krm::test
