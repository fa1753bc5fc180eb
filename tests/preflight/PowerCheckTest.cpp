// The computer's power, from a fake /sys/class/power_supply the test builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/support/ScratchTree.h"

namespace krm::test {
namespace {

// The texts go into the files as they stand, with a newline added. An empty scope means that no
// scope file is written, and status is used for batteries only.
struct Supply {
    const char* name;
    const char* type;
    const char* capacity;  // Battery: percent; Mains: online
    const char* status;
    const char* scope;
};

struct PowerCase {
    const char* name;
    std::vector<Supply> supplies;
    Verdict verdict;
    const char* found;
};

// The limit lies between the cases: 12 % while discharging warns, 20 % does not, and 12 % while
// charging is fine. A battery with the scope "Device" belongs to a peripheral and not to the
// computer. A capacity of 250 is no percentage, so that battery counts as not found.
const PowerCase kPowerCases[] = {
    {"Desktop", {}, Verdict::kOk, "no battery found"},
    {"LowOnBattery",
     {{"AC", "Mains", "0", "", ""}, {"BAT0", "Battery", "12", "Discharging", ""}},
     Verdict::kWarning,
     "the computer runs on its battery, with 12 % left"},
    {"LowButCharging",
     {{"AC", "Mains", "1", "", ""}, {"BAT0", "Battery", "12", "Charging", ""}},
     Verdict::kOk,
     "on mains power, the battery has 12 % left"},
    {"EnoughOnBattery",
     {{"BAT0", "Battery", "20", "Discharging", ""}},
     Verdict::kOk,
     "on battery, with 20 % left"},
    {"OnlyAMouseBatteryIsLow",
     {{"hidpp_battery_0", "Battery", "5", "Discharging", "Device"}},
     Verdict::kOk,
     "no battery found"},
    {"CapacityOutOfRange",
     {{"BAT0", "Battery", "250", "Discharging", ""}},
     Verdict::kOk,
     "no battery found"},
};

// Only carries the case; each test makes its own ScratchTree, so no supply is left over from the
// case before.
class PowerCheckTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerCheckTest, WarnsOnlyOnBatteryWithLittleLeft) {
    ScratchTree tree;
    // Desktop adds no supply, so the check then meets an empty folder and not a missing one.
    tree.Folder("power_supply");
    for (const Supply& supply : GetParam().supplies) {
        const std::string folder = std::string("power_supply/") + supply.name;
        tree.Write(folder + "/type", std::string(supply.type) + "\n");
        // As in sysfs, a mains supply tells whether it is online, while a battery gives its
        // capacity and status.
        const bool mains = std::string(supply.type) == "Mains";
        tree.Write(folder + (mains ? "/online" : "/capacity"), std::string(supply.capacity) + "\n");
        if (!mains) {
            tree.Write(folder + "/status", std::string(supply.status) + "\n");
        }
        if (*supply.scope != '\0') {
            tree.Write(folder + "/scope", std::string(supply.scope) + "\n");
        }
    }
    EmulatedHidBus bus;
    PreflightSetup setup;
    setup.powerSupplyRoot = tree.Root() / "power_supply";
    PreflightTarget target;
    // Power is a matter of the computer, so the check must give its real verdict even when the
    // device is emulated.
    target.emulated = true;
    const PreflightCheck check = Preflight(setup, target, bus).Power();
    EXPECT_EQ(check.id, "power");
    EXPECT_EQ(check.verdict, GetParam().verdict);
    EXPECT_EQ(check.found, GetParam().found);
    EXPECT_EQ(check.fix.empty(), GetParam().verdict == Verdict::kOk) << check.fix;
}

INSTANTIATE_TEST_SUITE_P(Supplies, PowerCheckTest, ::testing::ValuesIn(kPowerCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
