// Two programs on one device: another one holds the device's update lock (krm-lock-holder, in a
// process of its own, on the port this tool's emulated device is plugged into).
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "device/CommandStatus.h"
#include "platform/EmulatedHidBus.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/LockHolderProcess.h"
#include "tests/support/SessionQueueTest.h"

namespace krm::test {
namespace {

constexpr char kBusyLine[] =
    "krm2468-tool: Another program is updating this KRM-2468; wait until it has finished.\n";

struct BusyCase {
    const char* name;
    std::vector<std::string> args;  // after --emulate and --trace
};

// The tool's emulated device on a port of this run's own, so that runs side by side never meet.
class DeviceBusyToolTest : public SessionQueueTest {
  protected:
    static constexpr uint32_t kSpeedup = 50;

    DeviceBusyToolTest() : SessionQueueTest(kSpeedup) {}

    void HoldTheDeviceElsewhere() {
        other_ = std::make_unique<LockHolderProcess>(EmulatedHidBus::NamedPlace(port_));
        ASSERT_TRUE(other_->Holds()) << other_->Answer();
    }

    const std::string port_ = "cli-busy-" + std::to_string(getpid());
    std::unique_ptr<LockHolderProcess> other_;
};

class DeviceBusyTest : public DeviceBusyToolTest, public ::testing::WithParamInterface<BusyCase> {
  protected:
    ToolCall RunTool() const {
        std::vector<std::string> args = {"--emulate=port=" + port_, "--trace"};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        return ToolCall::Run(args);
    }
};

TEST_P(DeviceBusyTest, RefusesWithoutSendingAnythingUntilTheOtherProgramHasFinished) {
    HoldTheDeviceElsewhere();

    const ToolCall refused = RunTool();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(kBusyLine), std::string::npos) << refused.err;
    EXPECT_EQ(refused.Trace().ReportsTo(), 0u) << "a report reached the device";

    other_.reset();
    const ToolCall allowed = RunTool();
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(allowed.err.find(kBusyLine), std::string::npos);
    EXPECT_GT(allowed.Trace().ReportsTo(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Subcommands, DeviceBusyTest,
                         ::testing::Values(BusyCase{"Versions", {"versions"}},
                                           BusyCase{"Update", {"update", "--yes"}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceBusyToolTest, UpdateReportsTheBusyStatusInJson) {
    HoldTheDeviceElsewhere();
    const ToolCall refused =
        ToolCall::Run({"--emulate=port=" + port_, "--json", "update", "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.LastJson()["status"], kStatusDeviceBusy) << refused.out;
    EXPECT_EQ(refused.LastJson()["updated"], false) << refused.out;
}

// A raw command is one exchange like any version read: never beside another program's update.
// The device it keeps off is not there for the tool (-4), as for the window.
TEST_F(DeviceBusyToolTest, CommandFindsNoLinkAndSendsNothing) {
    HoldTheDeviceElsewhere();
    const std::vector<std::string> args = {
        "--emulate=port=" + port_, "--trace", "--json", "command", "--block", "21", "11"};
    const ToolCall refused = ToolCall::Run(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.LastJson()["status"], kStatusNoLink) << refused.out;
    EXPECT_EQ(refused.Trace().ReportsTo(), 0u) << "a report reached the device";

    other_.reset();
    const ToolCall allowed = ToolCall::Run(args);
    EXPECT_EQ(allowed.LastJson()["status"], kStatusOk) << allowed.out << allowed.err;
    EXPECT_GT(allowed.Trace().ReportsTo(), 0u);
}

}  // namespace
}  // namespace krm::test
