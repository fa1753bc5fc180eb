// Every fault of the emulator's plan at every point of an update, through krm2468-tool update:
// the status the update posts, the exit code and last line, and a second update afterwards;
// after each success, what the device stores and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "platform/Clock.h"
#include "resources/PackageBuilder.h"
#include "tests/cli/EmulatedToolRig.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

constexpr int kStayedInUpdateMode = -18;

class ToolFaultMatrixTest : public ::testing::TestWithParam<FaultCell> {
  protected:
    ToolCall Update(EmulatedToolRig& rig) {
        return rig.Run({"--json", "update", "--package", package_.String(), "--yes"});
    }

    // The status the run's one line reports, after checking that line and the exit code.
    static int StatusOf(const ToolCall& call) {
        const nlohmann::json last = call.LastJson();
        if (!last.is_object() || !last.contains("status") || !last["status"].is_number_integer()) {
            ADD_FAILURE() << "no status line in: " << call.out;
            return 1;
        }
        const int status = last["status"].get<int>();
        EXPECT_EQ(std::count(call.out.begin(), call.out.end(), '\n'), 1) << call.out;
        EXPECT_EQ(last.value("updated", status != 0), status == 0) << call.out;
        EXPECT_EQ(last.contains("phase"), status != 0) << call.out;
        EXPECT_EQ(last.value("stayed_in_update_mode", false), status == kStayedInUpdateMode);
        const int exitCode = status == 0 ? 0 : status == kStayedInUpdateMode ? 3 : 1;
        EXPECT_EQ(call.exitCode, exitCode) << call.err;
        return status;
    }

    // The one line without the words meant for people, in the tool's order.
    static std::string Brief(const ToolCall& call) {
        nlohmann::ordered_json last = nlohmann::ordered_json::parse(call.out, nullptr, false);
        if (last.is_object()) {
            last.erase("meaning");
            last.erase("versions");
        }
        return last.dump();
    }

    const TemporaryPackage package_{"matrix-" + GetParam().name, MatrixPackage()};
};

TEST_P(ToolFaultMatrixTest, PostsThePromisedResultAndTheDeviceTakesASecondUpdate) {
    const FaultCell& cell = GetParam();
    EmulatedToolRig rig(cell.settings, cell.speedup);
    ASSERT_TRUE(rig.Configured()) << cell.settings;

    const ToolCall first = Update(rig);
    const int status = StatusOf(first);
    EXPECT_TRUE(cell.Expects(status))
        << "got " << status << ", expected " << cell.ExpectedText() << "\n"
        << first.err;
    if (status != 0) {
        EXPECT_NE(first.err.find("Failed to update firmware. (status " + std::to_string(status)),
                  std::string::npos)
            << first.err;
    } else {
        EXPECT_EQ(rig.DifferenceFromMatrixPackage(), "") << "after the first update's success";
    }

    if (const std::optional<size_t> leaves = cell.LeaveRequests()) {
        EXPECT_EQ(rig.LeaveRequests(), *leaves) << "requests to leave update mode";
    }

    // The user tries again once the device has come to rest: back from a restart it was in, or
    // gone for good after an unplug it had planned.
    EXPECT_TRUE(AwaitTrue([&rig] {
        return rig.Device().WithModel([](CDeviceModel& model) {
            return !model.NextOutputInMs(Clock::TickCount()).has_value();
        });
    })) << "the device never came to rest";
    if (cell.afterwards == Afterwards::Replug) {
        rig.Device().Plug();
    } else if (cell.afterwards == Afterwards::Repair) {
        rig.Device().WithModel([](CDeviceModel& model) { model.SetFaults({}); });
    }
    const ToolCall second = Update(rig);
    const int secondStatus = StatusOf(second);
    EXPECT_EQ(secondStatus, 0) << second.err;
    EXPECT_EQ(rig.DifferenceFromMatrixPackage(), "") << "after the second update's success";

    std::cout << cell.Row("tool", status,
                          "exit " + std::to_string(first.exitCode) + ", " + Brief(first),
                          secondStatus)
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ToolFaultMatrixTest, ::testing::ValuesIn(FaultCells()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace krm::test
