/*
 * Runs the tool repeatedly against one emulated device, clearing the trace before each call so
 * that LeaveRequests counts the last call alone.
 */
#include "tests/cli/EmulatedToolRig.h"

#include <algorithm>

#include "tests/support/DrainMessages.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"

namespace krm::test {
namespace {

constexpr uint16_t kModeOpcode = 0x0001;
constexpr uint8_t kLeaveUpdateMode = 1;

}  // namespace

EmulatedToolRig::EmulatedToolRig(const std::string& settings, uint32_t updateSpeedup)
    : rig_(settings), updateSpeedup_(updateSpeedup) {}

EmulatedToolRig::~EmulatedToolRig() {
    DrainMessages();
}

size_t EmulatedToolRig::LeaveRequests() const {
    const std::vector<TracedMessage> requests = rig_.RequestsOf(kModeOpcode);
    return static_cast<size_t>(
        std::count_if(requests.begin(), requests.end(), [](const TracedMessage& request) {
            return request.Kind() == 0 && request.Value() == kLeaveUpdateMode;
        }));
}

std::string EmulatedToolRig::DifferenceFromMatrixPackage() {
    // The test:: prefix is needed to reach the free function, since the member of the same name
    // hides it here.
    return rig_.Device().WithModel(
        [](const CDeviceModel& model) { return test::DifferenceFromMatrixPackage(model); });
}

// A tool call hands the system's bus back when it ends, so each call gets the rig again.
ToolCall EmulatedToolRig::Run(const std::vector<std::string>& args) {
    DrainMessages();
    rig_.ClearTrace();
    rig_.Install();
    // Both speeds are set for every call, because an earlier update may have left the clock
    // running at updateSpeedup_.
    rig_.SpeedUp(kMatrixFindSpeedup);
    rig_.SpeedUpAtNextWrite(updateSpeedup_);
    return ToolCall::Run(args);
}

}  // namespace krm::test
