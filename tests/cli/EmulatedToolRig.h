#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/ToolCall.h"
#include "tests/support/EmulatedDeviceRig.h"

namespace krm::test {

// One emulated device (EmulatedDeviceRig), installed as the system's bus for each tool call, so
// that one device lives through several calls. The clock runs slowly while a call finds the
// device and reads its versions, and speeds up once the update's first request of the writing
// kind reaches the device.
class EmulatedToolRig {
  public:
    EmulatedToolRig(const std::string& settings, uint32_t updateSpeedup);
    ~EmulatedToolRig();
    EmulatedToolRig(const EmulatedToolRig&) = delete;
    EmulatedToolRig& operator=(const EmulatedToolRig&) = delete;

    bool Configured() const { return rig_.Configured(); }
    CBusDeviceAdapter& Device() { return rig_.Device(); }
    void SetUpdateSpeedup(uint32_t speedup) { updateSpeedup_ = speedup; }
    // Requests to leave update mode written during the last call.
    size_t LeaveRequests() const;

    // What the device holds that differs from the matrix package (its mode, each component's
    // stored image and running version), in words; empty when it holds the package whole.
    std::string DifferenceFromMatrixPackage();

    // One in-process krm2468-tool run against this device.
    ToolCall Run(const std::vector<std::string>& args);

  private:
    EmulatedDeviceRig rig_;
    uint32_t updateSpeedup_;
};

}  // namespace krm::test
